#pragma once
// Stand-ins for the live service's neighbours that are not built yet: a drawing board that is
// never on air.
#include "application/broadcast/ports.hpp"

namespace orvane::host::adapters {

// Until the drawing board lands: it is never on air, so live control is never refused.
class BoardOffAir final : public app::broadcast::BoardGate {
public:
    bool is_on_air() const override { return false; }
};

}  // namespace orvane::host::adapters
