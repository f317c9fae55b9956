/*
 * Checks that one program per display holds the instance lock, that a second claim makes the
 * holder receive a ShowRequest event, and that a release frees the lock. The lock lies in
 * XDG_RUNTIME_DIR and its name contains DISPLAY, so the tests point both at values of their own
 * before claiming.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "TestFolder.h"
#include "platform/Event.h"

namespace {

// flock belongs to the open file, so a second claim from this same process meets the
// first one's lock exactly as a second program would.
TEST(SingleInstanceTest, SecondClaimAsksTheHolderToShowAndReleaseFreesTheLock) {
  const TestFolder folder("korvel-instance");
  ::setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
  ::setenv("DISPLAY", ":instance-test", 1);
  // The handlers turn SIGUSR1 into a ShowRequest event, so they are in place before the second
  // claim.
  platform::InstallSignalHandlers();

  ASSERT_EQ(platform::ClaimSingleInstance(), platform::InstanceClaim::First);
  EXPECT_TRUE(std::filesystem::exists(folder.path / ("korvel-" + std::to_string(::getuid()) + "-:instance-test.lock")));
  EXPECT_EQ(platform::ClaimSingleInstance(), platform::InstanceClaim::Second);

  platform::Event event;
  bool isShowRequested = false;
  // Polls for up to 100 x 10 ms, about a second, as the request need not arrive at once.
  for (int i = 0; i < 100 && !isShowRequested; ++i) {
    while (platform::PollEvent(&event)) isShowRequested |= event.type == platform::EventType::ShowRequest;
    if (!isShowRequested) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(isShowRequested);

  platform::ReleaseSingleInstance();
  EXPECT_EQ(platform::ClaimSingleInstance(), platform::InstanceClaim::First);
  platform::ReleaseSingleInstance();
}

TEST(SingleInstanceTest, DisplaysDoNotShareTheLock) {
  const TestFolder folder("korvel-instance");
  ::setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
  ::setenv("DISPLAY", ":1", 1);
  // Both claims use the same folder, so only the display's name keeps their locks apart.
  ASSERT_EQ(platform::ClaimSingleInstance(), platform::InstanceClaim::First);
  ::setenv("DISPLAY", ":2", 1);
  EXPECT_EQ(platform::ClaimSingleInstance(), platform::InstanceClaim::First);
  platform::ReleaseSingleInstance();
}

}  // namespace
