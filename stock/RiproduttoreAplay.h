#pragma once
// The default sound player runs `aplay` (argument list, time limit); a
// machine without a sound device or without the program plays nothing and
// that is no failure.

#include "stock/RiproduttoreSuoni.h"

#include <QString>

namespace stock {

class RiproduttoreAplay : public RiproduttoreSuoni {
public:
    void Riproduci(const QString &file) override;
    // The longest wait for one playback.
    int limiteMs = 30000;
};

} // namespace stock
