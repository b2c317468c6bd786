// The two viewers as scenarios start them: on a backend's display, with the
// drive both read, up to their first frame; and the frame they must show
// after some keys (frames.h).
#pragma once

#include <QImage>
#include <QRectF>

#include <optional>

#include "frames.h"
#include "stage.h"

namespace scenarios {

class Vantage : public ViewerScenario {
protected:
    explicit Vantage(Backend backend) : ViewerScenario(backend, VANTAGE_PATH, e2e::vantage::kTitle) {}

    void SetUp() override
    {
        ViewerScenario::SetUp();
        ASSERT_NO_FATAL_FAILURE(e2e::vantage::prepareDrive(drive));
    }

    // Starts vantage and waits until its first frame shows and keys reach it.
    void startAndShowFirstFrame()
    {
        ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow());
        expectFrame(0, std::nullopt);
    }

    // After `presses` key presses that brought the distance to `distance`.
    void expectFrame(int presses, std::optional<double> distance)
    {
        expectScreen([&](const QImage& screen) {
            return e2e::vantage::frameMismatch(screen, origin, presses, distance);
        });
    }
};

class Glimpse : public ViewerScenario {
protected:
    explicit Glimpse(Backend backend) : ViewerScenario(backend, GLIMPSE_PATH, e2e::glimpse::kTitle) {}

    void SetUp() override
    {
        ViewerScenario::SetUp();
        ASSERT_NO_FATAL_FAILURE(e2e::glimpse::prepareDrive(drive));
    }

    // Starts glimpse and waits until its first frame shows and keys reach it.
    void startAndShowFirstFrame()
    {
        ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow());
        expectFrame(e2e::glimpse::designed());
    }

    // With the subject at `subject` in the window.
    void expectFrame(const QRectF& subject)
    {
        expectScreen([&](const QImage& screen) { return e2e::glimpse::frameMismatch(screen, origin, subject); });
    }
};

}  // namespace scenarios
