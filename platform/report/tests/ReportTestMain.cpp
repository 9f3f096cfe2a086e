// Every test of the engine measures text, which needs Qt's GUI application object (offscreen, or Xvfb's).
#include <gtest/gtest.h>
#include "Platform.Report.Fonts.h"

namespace {
class TGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Platform::Report::EnsureGuiApplication(); }
};
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);
} // namespace
