#pragma once
// Complex FFTs of 2048 points in double precision over FFTW, forward and inverse, unnormalised.
//
// FFTW's planner (plan creation and destruction) is not thread-safe and two renders plan at
// once, so every plan of the process is made and destroyed under the one `FftPlanner`'s lock.
// Running a plan is thread-safe.
#include <complex>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace orvane::infra::audio::player::pv {

class FftPlanner {
public:
    std::mutex& lock() { return lock_; }

private:
    std::mutex lock_;
};

// A buffer FFTW may run its plans on (aligned as its plans expect).
class FftBuffer {
public:
    explicit FftBuffer(std::size_t size);
    FftBuffer(FftBuffer&& other) noexcept : data_(std::exchange(other.data_, nullptr)), size_(other.size_) {}
    FftBuffer(const FftBuffer&) = delete;
    FftBuffer& operator=(const FftBuffer&) = delete;
    ~FftBuffer();

    std::complex<double>* data() { return data_; }
    std::complex<double>& operator[](std::size_t i) { return data_[i]; }
    std::size_t size() const { return size_; }

private:
    std::complex<double>* data_;
    std::size_t size_;
};

// The forward and inverse in-place plans of one size, for any FftBuffer of that size.
class FftPlans {
public:
    FftPlans(FftPlanner& planner, std::size_t size);
    FftPlans(const FftPlans&) = delete;
    FftPlans& operator=(const FftPlans&) = delete;
    ~FftPlans();

    void forward(FftBuffer& buffer);
    void inverse(FftBuffer& buffer);

private:
    FftPlanner& planner_;
    std::size_t size_;
    void* forward_ = nullptr;
    void* inverse_ = nullptr;
};

}  // namespace orvane::infra::audio::player::pv
