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
#include <string>
#include <utility>

#include "infrastructure/audio/player/pv/fftw_library.hpp"

namespace orvane::infra::audio::player::pv {

// Owns FFTW, loaded by the first plan, and the lock of its planner.
class FftPlanner {
public:
    explicit FftPlanner(std::string soname = FftwApi::kNames.soname) : fftw_(std::move(soname)) {}

    std::mutex& lock() { return lock_; }
    // FFTW's functions, or the loader's text. Asked before any plan is made.
    app::Expected<std::shared_ptr<const FftwApi>, std::string> api() { return fftw_.api(); }

private:
    FftwLibrary fftw_;
    std::mutex lock_;
};

// A buffer FFTW may run its plans on: every buffer has the same alignment, at least the one
// FFTW's SIMD code asks for, so a plan made on one runs on any other.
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

// The forward and inverse in-place plans of one size, for any FftBuffer of that size. Throws
// when FFTW is not loaded: `planner.api()` answers first.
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
    std::shared_ptr<const FftwApi> fftw_;
    std::size_t size_;
    void* forward_ = nullptr;
    void* inverse_ = nullptr;
};

}  // namespace orvane::infra::audio::player::pv
