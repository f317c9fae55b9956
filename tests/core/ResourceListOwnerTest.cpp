// The search list main holds: installed, it is the one every file open asks; its owner,
// made in the list's place of the start order, destroys it there and leaves the
// process's own list behind.
#include <gtest/gtest.h>

#include <optional>

#include "core/ResourceList.h"

namespace {

TEST(ResourceListOwnerTest, TheInstalledListServesUntilItsOwnerGoes) {
  core::ResourceList& processList = core::GetResourceList();
  const int processCount = processList.Count();
  std::optional<core::ResourceList> list(std::in_place);
  core::InstallResourceList(&*list);
  EXPECT_EQ(&core::GetResourceList(), &*list);
  EXPECT_EQ(core::AddPath("textures"), 0) << "the first entry of the installed list";
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(processList.Count(), processCount) << "the process's own list is left alone";
  {
    core::ResourceListOwner owner(list);
    EXPECT_TRUE(list.has_value()) << "made, the owner does nothing";
  }
  EXPECT_FALSE(list.has_value()) << "the owner destroys the list";
  EXPECT_EQ(&core::GetResourceList(), &processList) << "and nothing asks the destroyed one";
}

}  // namespace
