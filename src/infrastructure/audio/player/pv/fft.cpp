#include "infrastructure/audio/player/pv/fft.hpp"

#include <fftw3.h>

#include <cassert>
#include <new>

namespace orvane::infra::audio::player::pv {

static_assert(sizeof(std::complex<double>) == sizeof(fftw_complex));

FftBuffer::FftBuffer(std::size_t size)
    : data_(reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(size))), size_(size) {
    if (!data_) throw std::bad_alloc();
    for (std::size_t i = 0; i < size; ++i) data_[i] = {};
}

FftBuffer::~FftBuffer() {
    if (data_) fftw_free(data_);
}

FftPlans::FftPlans(FftPlanner& planner, std::size_t size) : planner_(planner), size_(size) {
    FftBuffer scratch(size);
    auto* io = reinterpret_cast<fftw_complex*>(scratch.data());
    const int n = static_cast<int>(size);
    std::lock_guard lock(planner_.lock());
    forward_ = fftw_plan_dft_1d(n, io, io, FFTW_FORWARD, FFTW_ESTIMATE);
    inverse_ = fftw_plan_dft_1d(n, io, io, FFTW_BACKWARD, FFTW_ESTIMATE);
    if (!forward_ || !inverse_) {
        if (forward_) fftw_destroy_plan(static_cast<fftw_plan>(forward_));
        if (inverse_) fftw_destroy_plan(static_cast<fftw_plan>(inverse_));
        throw std::bad_alloc();
    }
}

FftPlans::~FftPlans() {
    std::lock_guard lock(planner_.lock());
    fftw_destroy_plan(static_cast<fftw_plan>(forward_));
    fftw_destroy_plan(static_cast<fftw_plan>(inverse_));
}

void FftPlans::forward(FftBuffer& buffer) {
    assert(buffer.size() == size_);
    auto* io = reinterpret_cast<fftw_complex*>(buffer.data());
    fftw_execute_dft(static_cast<fftw_plan>(forward_), io, io);
}

void FftPlans::inverse(FftBuffer& buffer) {
    assert(buffer.size() == size_);
    auto* io = reinterpret_cast<fftw_complex*>(buffer.data());
    fftw_execute_dft(static_cast<fftw_plan>(inverse_), io, io);
}

}  // namespace orvane::infra::audio::player::pv
