#pragma once
// The stored live session with its typography worked out again. The file does not keep the
// typography, yet the screens draw with the stored appearance configuration; without this, verse
// chunks and the next slide would be fitted with the default style after a restart.
#include <memory>

#include "application/broadcast/ports.hpp"

namespace orvane::host::adapters {

class TypographyRestoringLiveState final : public app::broadcast::LiveStateRepository {
public:
    explicit TypographyRestoringLiveState(std::shared_ptr<app::broadcast::LiveStateRepository> stored)
        : stored_(std::move(stored)) {}

    // The typography of the stored current slide (else the slide on air) in the stored
    // "appearanceConfig"; left absent when either is missing.
    std::optional<domain::broadcast::LiveSession> load() override;
    void save(const domain::broadcast::LiveSession& session) override { stored_->save(session); }

private:
    std::shared_ptr<app::broadcast::LiveStateRepository> stored_;
};

}  // namespace orvane::host::adapters
