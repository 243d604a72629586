/*
 * Allocates aligned complex buffers and runs in-place FFTW transforms on them. The constructor
 * plans both directions on a scratch buffer under the planner's lock, and the transforms later run
 * those plans on the caller's buffers without locking.
 */
#include "infrastructure/audio/player/pv/fft.hpp"

#include <cassert>
#include <new>
#include <stdexcept>

namespace orvane::infra::audio::player::pv {

namespace {
// AVX-512's vector width, more than any SIMD code of FFTW needs.
constexpr std::align_val_t kFftAlignment{64};
}  // namespace

static_assert(sizeof(std::complex<double>) == sizeof(fftw_complex));

FftBuffer::FftBuffer(std::size_t size)
    : data_(static_cast<std::complex<double>*>(::operator new[](size * sizeof(std::complex<double>), kFftAlignment))),
      size_(size) {
    for (std::size_t i = 0; i < size; ++i) data_[i] = {};
}

// A moved-from buffer holds null and frees nothing.
FftBuffer::~FftBuffer() {
    if (data_) ::operator delete[](data_, kFftAlignment);
}

FftPlans::FftPlans(FftPlanner& planner, std::size_t size) : planner_(planner), size_(size) {
    auto api = planner_.api();
    if (!api) throw std::runtime_error(api.error());
    fftw_ = std::move(*api);
    // FFTW_ESTIMATE plans without measuring, so the scratch buffer only lends its alignment and
    // in-place layout and may die here.
    FftBuffer scratch(size);
    auto* io = reinterpret_cast<fftw_complex*>(scratch.data());
    const int n = static_cast<int>(size);
    std::lock_guard lock(planner_.lock());
    forward_ = fftw_->fftw_plan_dft_1d(n, io, io, FFTW_FORWARD, FFTW_ESTIMATE);
    inverse_ = fftw_->fftw_plan_dft_1d(n, io, io, FFTW_BACKWARD, FFTW_ESTIMATE);
    // The destructor does not run when a constructor throws, so a plan that did succeed is
    // destroyed here, still under the lock.
    if (!forward_ || !inverse_) {
        if (forward_) fftw_->fftw_destroy_plan(static_cast<fftw_plan>(forward_));
        if (inverse_) fftw_->fftw_destroy_plan(static_cast<fftw_plan>(inverse_));
        throw std::bad_alloc();
    }
}

FftPlans::~FftPlans() {
    std::lock_guard lock(planner_.lock());
    fftw_->fftw_destroy_plan(static_cast<fftw_plan>(forward_));
    fftw_->fftw_destroy_plan(static_cast<fftw_plan>(inverse_));
}

void FftPlans::forward(FftBuffer& buffer) {
    assert(buffer.size() == size_);
    auto* io = reinterpret_cast<fftw_complex*>(buffer.data());
    fftw_->fftw_execute_dft(static_cast<fftw_plan>(forward_), io, io);
}

// A forward and an inverse run together multiply the data by size_; the caller divides.
void FftPlans::inverse(FftBuffer& buffer) {
    assert(buffer.size() == size_);
    auto* io = reinterpret_cast<fftw_complex*>(buffer.data());
    fftw_->fftw_execute_dft(static_cast<fftw_plan>(inverse_), io, io);
}

}  // namespace orvane::infra::audio::player::pv
