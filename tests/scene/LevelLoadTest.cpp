// Loads and clears: the pictures, passes and physics steps of a fresh load and of a
// merge load, the clearings 8, 0xFF and 0x1FF, include cycles, unparsable files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "SceneFileFixture.h"

namespace {

using scene::LoadPicture;
using test::ObjectXml;

class LevelLoadTest : public test::SceneFileTest {
 protected:
  // Counts in the fixture's record of drawn pictures and returns an int, so the result compares
  // with plain literals without a signedness warning.
  int Count(LoadPicture picture) const {
    return static_cast<int>(std::count_if(pictures.begin(), pictures.end(),
                                          [&](const Picture& p) { return p.picture == picture; }));
  }
};

TEST_F(LevelLoadTest, AFreshLoadDrawsItsPicturesCountsInPassOneAndSettlesThePhysics) {
  // Five child nodes in the list, as the parser keeps them: two objects and the three
  // runs of white space around and between them.
  WriteGameFile("level.xml", "<scene><dynamic_objects>\n" + ObjectXml("name=\"a\"") + "\n" + ObjectXml("name=\"b\"") +
                                 "\n</dynamic_objects></scene>");
  Scene().LoadLevel("level.xml");
  // An ASSERT, because front() on an empty vector is undefined.
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures.front().picture, LoadPicture::BlackOut);
  EXPECT_EQ(pictures[1].picture, LoadPicture::LoadingScreen);
  EXPECT_EQ(pictures[1].texture, "loading_screen") << "no screen attribute: the default picture";
  ASSERT_EQ(Count(LoadPicture::ProgressBar), 5);
  // The bar steps follow the two opening pictures, so they sit at 2 to 6 and rise from 0.2 to 1.
  // The white space nodes count as well, which makes the total 5 and not 2.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(pictures[2 + i].fraction, (i + 1) / 5.0f);
  EXPECT_EQ(pictures.back().picture, LoadPicture::Finish);
  EXPECT_EQ(Count(LoadPicture::FadeStep), 0);
  EXPECT_EQ(physicsSteps, 300);
  EXPECT_EQ(forcedSteps, std::vector<int>{1}) << "only the first settling step is forced";
  EXPECT_EQ(Names(Scene().DynamicObjects()), "a b");
  // This flag decides the kind of the next load: while it is set, another LoadLevel merges into
  // the scene. Tests that want a second fresh load therefore set it to false first.
  EXPECT_TRUE(Scene().isLevelPresent);
  EXPECT_EQ(Scene().swapSkipCount, 2);
  EXPECT_EQ(Scene().areas.RoomCount(), 1) << "a level without rooms gets the default room";
  EXPECT_FALSE(Scene().hasOwnRooms);
  const std::string log = LogText();
  EXPECT_NE(log.find("ProcessPhysics\n"), std::string::npos);
  // Given as escaped bytes, so the search does not depend on the encoding the compiler assumes for
  // the source.
  EXPECT_NE(log.find("\xD0\x92\xD1\x80\xD0\xB5\xD0\xBC\xD1\x8F"), std::string::npos) << "the load-time line";
}

TEST_F(LevelLoadTest, AMergeLoadFadesAndReadsObjectsInOnePassWithoutSettling) {
  WriteGameFile("one.xml", "<scene><dynamic_objects>" + ObjectXml("name=\"a\"") + "</dynamic_objects></scene>");
  WriteGameFile("two.xml", "<scene screen=\"other\"><resources><PATH path=\"more\"/></resources><dynamic_objects>" +
                               ObjectXml("name=\"b\"") + "</dynamic_objects><fog start=\"1\" end=\"9\"/></scene>");
  Scene().LoadLevel("one.xml");
  // The first load is a fresh one with pictures and 300 steps of its own; both records are emptied
  // so that only the merge is measured.
  pictures.clear();
  physicsSteps = 0;
  Scene().LoadLevel("two.xml");
  EXPECT_EQ(Count(LoadPicture::FadeStep), 25);
  EXPECT_EQ(static_cast<int>(pictures.size()), 25) << "no loading screen, no bar";
  EXPECT_EQ(physicsSteps, 0);
  EXPECT_EQ(Names(Scene().DynamicObjects()), "a b");
  EXPECT_EQ(Scene().loadingScreen, "loading_screen") << "the screen attribute is pass 1's";
  EXPECT_FALSE(Scene().fog.isEnabled) << "fog is read in pass 2 of a fresh load only";
  // The engine's own entry and the folder "more" from the second file.
  EXPECT_EQ(core::GetResourceList().Count(), 2) << "a merge reads the search list";
}

// Neither list has a child node, not even white space, so the total is 0 and there is no fraction
// to draw. The settling still runs, as it does not depend on the number of objects.
TEST_F(LevelLoadTest, ADocumentWithEmptyListsDrawsNoBar) {
  Scene().LoadLevelFromText("<scene><static_objects/><dynamic_objects></dynamic_objects></scene>");
  EXPECT_EQ(Count(LoadPicture::ProgressBar), 0);
  EXPECT_EQ(physicsSteps, 300);
}

TEST_F(LevelLoadTest, ClearingsTakeThePoolAllObjectsOrAlsoTheResources) {
  WriteGameFile("level.xml", "<scene><resources><PATH path=\"levelfolder\"/></resources>"
                             "<static_objects>" + ObjectXml("name=\"s\"") + "</static_objects>"
                             "<dynamic_objects>" + ObjectXml("name=\"d\"") + "</dynamic_objects>"
                             "<pool_objects>" + ObjectXml("name=\"p\"") + "</pool_objects>"
                             "<interface_objects>" + ObjectXml("name=\"i\"") + "</interface_objects></scene>");
  std::vector<int> released;
  // Notes the mask of every call, so the comparison below also proves that there was exactly one.
  hooks.freeLevelResources = [&](int clType) { released.push_back(clType); };
  // The caches are purged only once nothing of the level holds their records: after the
  // objects are deleted and the level's folders have left the search list.
  std::vector<std::string> purges;
  // Writes down the state of the scene at the moment of the purge. Looking after FreeScene has
  // returned could not show whether the purge came before or after the objects and folders were
  // gone.
  hooks.purgeLevelResources = [&](int clType) {
    purges.push_back(std::to_string(clType) + " objects " +
                     std::to_string(Scene().StaticObjects().size() + Scene().DynamicObjects().size() +
                                    Scene().Pool().objects.size()) +
                     " list " + std::to_string(core::GetResourceList().Count()));
  };
  // Comes after both hooks are filled in, so the scene under test starts with them.
  MakeScene();
  // A search list count of 2 is the engine's entry plus "levelfolder". The purge texts show the
  // masks in decimal, 0xFF as 255 and 0x1FF as 511.
  const struct {
    int clType;
    const char* staticNames;
    const char* dynamicNames;
    const char* poolNames;
    int searchListCount;
    const char* purge;  // what the purge hook saw, or "" when it was not called
    const char* reason;
  } cases[] = {
      {8, "s", "d", "", 2, "", "the pool only"},
      {0xFF, "", "", "", 1, "255 objects 0 list 1", "every list, and the search list back to the engine's entry"},
      {0x1FF, "", "", "", 1, "511 objects 0 list 1", "the same, and the resources are released"},
      {1, "s", "d", "p", 2, "", "other masks clear nothing themselves"},
  };
  for (const auto& row : cases) {
    // Makes every row's load a fresh one instead of a merge into what the previous row left.
    Scene().isLevelPresent = false;
    Scene().LoadLevel("level.xml");
    ASSERT_EQ(core::GetResourceList().Count(), 2);
    // Emptied after the load, so that only the FreeScene call being tested is on record.
    released.clear();
    purges.clear();
    Scene().FreeScene(row.clType);
    EXPECT_EQ(Names(Scene().StaticObjects()), row.staticNames) << row.reason;
    EXPECT_EQ(Names(Scene().DynamicObjects()), row.dynamicNames) << row.reason;
    EXPECT_EQ(Names(Scene().Pool().objects), row.poolNames) << row.reason;
    EXPECT_EQ(core::GetResourceList().Count(), row.searchListCount) << row.reason;
    // The release hook is told about every clearing, even mask 1, and gets the mask to decide by.
    // The purge hook is called for the two full clearings alone.
    EXPECT_EQ(released, std::vector<int>{row.clType}) << row.reason;
    EXPECT_EQ(purges, *row.purge ? std::vector<std::string>{row.purge} : std::vector<std::string>{}) << row.reason;
    // Rows 8 and 1 leave objects and the level's folder behind; without this they would add to the
    // next row's names and counts.
    Scene().FreeScene(scene::kDeleteAll);
  }
}

TEST_F(LevelLoadTest, AFullClearingKeepsTheQueuedLoadAndDropsOrdinaryMessages) {
  Scene().LoadLevelFromText("<scene><dynamic_objects>" + ObjectXml("name=\"d\"") + "</dynamic_objects></scene>");
  // Makes sure there is an ordinary message to drop, otherwise the test would prove nothing about
  // it.
  ASSERT_FALSE(Scene().Queue().empty()) << "EM_CREATE waits for the next dispatch";
  Scene().Delete(scene::kDeleteAll);
  // The file does not exist yet and is written on the next line: Load only queues the request, and
  // the file is opened during DispatchMessages.
  Scene().Load("next.xml");
  WriteGameFile("next.xml", "<scene><dynamic_objects>" + ObjectXml("name=\"n\"") + "</dynamic_objects></scene>");
  physicsSteps = 0;
  Scene().DispatchMessages();
  // Object "d" was removed by the clearing, and the load queued behind it still ran in the same
  // dispatch.
  EXPECT_EQ(Names(Scene().DynamicObjects()), "n");
  // A merge would have left the counter at 0.
  EXPECT_EQ(physicsSteps, 300) << "the load after a clearing is fresh";
}

TEST_F(LevelLoadTest, IncludeCyclesAndDeepChainsAreOneLogLineEach) {
  // The include differs from the file name in case, so this row also needs the comparison to go by
  // the file and not by the text.
  WriteGameFile("self.xml", "<scene><includes><include name=\"SELF.xml\"/></includes><static_objects>" +
                                ObjectXml("name=\"s\"") + "</static_objects></scene>");
  WriteGameFile("a.xml", "<scene><includes><include name=\"b.xml\"/></includes></scene>");
  WriteGameFile("b.xml", "<scene><includes><include name=\"a.xml\"/></includes><static_objects>" +
                             ObjectXml("name=\"b\"") + "</static_objects></scene>");
  // Longer than the limit on purpose. With deep0 as the level, deep0 to deep15 are read and deep16
  // is refused, so the later files are never reached.
  for (int i = 0; i < 20; ++i) {
    WriteGameFile(("deep" + std::to_string(i) + ".xml").c_str(),
                  "<scene><includes><include name=\"deep" + std::to_string(i + 1) + ".xml\"/></includes></scene>");
  }
  Scene().LoadLevel("self.xml");
  EXPECT_EQ(Names(Scene().StaticObjects()), "s");
  Scene().FreeScene(scene::kDeleteAll);
  Scene().isLevelPresent = false;
  Scene().LoadLevel("a.xml");
  // The object of b.xml appears once: the cycle is cut where b.xml names a.xml again, and
  // everything read up to there is kept.
  EXPECT_EQ(Names(Scene().StaticObjects()), "b");
  Scene().FreeScene(scene::kDeleteAll);
  Scene().isLevelPresent = false;
  Scene().LoadLevel("deep0.xml");
  // Read once after all three loads, which write to the same log.
  const std::string log = LogText();
  for (const std::string line : {"self.xml: includes \"SELF.xml\", which is being read already; skipped.\n",
                                 "b.xml: includes \"a.xml\", which is being read already; skipped.\n",
                                 "deep15.xml: includes \"deep16.xml\" past 16 nested includes; skipped.\n"}) {
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << line << log;
    // Searching again from one past the first hit finds a second copy if there is one. A load has
    // two passes, so a line written in each would show up here.
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "once per load, not once per pass: " << line;
  }
}

// Open files are known by the file the resolver finds, so every spelling the resolver
// takes for an open document is "being read already".
TEST_F(LevelLoadTest, AFileIncludingItselfUnderAnotherSpellingIsOneLogLine) {
  // The spellings vary a leading dot folder, the case, a doubled slash and backslashes, which are
  // escaped here and single in the file.
  for (const char* spelling :
       {"./maps/self.xml", "MAPS/SELF.XML", "maps//self.xml", "maps\\self.xml", ".\\maps\\.\\Self.xml"}) {
    SCOPED_TRACE(spelling);
    WriteGameFile("maps/self.xml", std::string("<scene><includes><include name=\"") + spelling +
                                       "\"/></includes><static_objects>" + ObjectXml("name=\"s\"") +
                                       "</static_objects></scene>");
    // Starts the log again, so each spelling is checked against its own load.
    core::OpenLog(root.c_str());
    Scene().LoadLevel("maps/self.xml");
    EXPECT_EQ(Names(Scene().StaticObjects()), "s");
    // The including file appears under the name it was loaded by, while the include is quoted
    // exactly as written, so the line can be found in the document.
    const std::string line =
        std::string("maps/self.xml: includes \"") + spelling + "\", which is being read already; skipped.\n";
    const std::string log = LogText();
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    Scene().FreeScene(scene::kDeleteAll);
    Scene().isLevelPresent = false;
  }
}

// Files that each include the next eight times, six deep, are 37449 documents inside the
// depth limit: the read stops at its budget of documents with one line, and the level
// loads what it read.
TEST_F(LevelLoadTest, IncludesThatFanOutStopAtTheBudgetOfDocumentsWithOneLine) {
  // The levels hold 1, 8, 64, 512, 4096 and 32768 documents, which add up to the 37449 mentioned
  // above.
  constexpr int kDepth = 6;
  for (int i = 0; i < kDepth; ++i) {
    std::string text = "<scene><includes>";
    // The first condition leaves the last file without includes, so no file names one that was
    // never written.
    for (int k = 0; i + 1 < kDepth && k < 8; ++k) text += "<include name=\"fan" + std::to_string(i + 1) + ".xml\"/>";
    text += "</includes><static_objects>" + ObjectXml("name=\"o\"") + "</static_objects></scene>";
    WriteGameFile(("fan" + std::to_string(i) + ".xml").c_str(), text);
  }
  const auto start = std::chrono::steady_clock::now();
  Scene().LoadLevel("fan0.xml");
  // A generous limit that is there to catch a read of the whole fan, not to measure speed. The
  // steady clock cannot jump when the system time is set.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(Scene().StaticObjects().size(), 256u) << "one object from each document read";
  const std::string log = LogText();
  // Only the end of the line: the start names the document where the budget ran out, and that
  // depends on the order of reading.
  const std::string line = "after 256 documents read; it and the rest are skipped.\n";
  const size_t at = log.find(line);
  // Shows at most 2000 characters of the log on failure, as a broken budget could fill it with
  // thousands of lines.
  EXPECT_NE(at, std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "one line for the rest, once per load";
  EXPECT_TRUE(Scene().isLevelPresent);

  // 256 documents are read, the 257th is not.
  Scene().FreeScene(scene::kDeleteAll);
  Scene().isLevelPresent = false;
  std::string most = "<scene><includes>";
  // The same leaf can be included over and over, because it is closed again before the next
  // include and so is no cycle. Each reading still counts against the budget.
  for (int k = 0; k < 255; ++k) most += "<include name=\"leaf.xml\"/>";
  WriteGameFile("leaf.xml", "<scene><static_objects>" + ObjectXml("name=\"o\"") + "</static_objects></scene>");
  WriteGameFile("most.xml", most + "</includes></scene>");
  WriteGameFile("over.xml", most + "<include name=\"leaf.xml\"/></includes></scene>");
  // Needed because the fan's line is still in the log and would be found by the check that this
  // load writes none.
  core::OpenLog(root.c_str());
  Scene().LoadLevel("most.xml");
  EXPECT_EQ(Scene().StaticObjects().size(), 255u) << "the level and 255 includes: 256 documents";
  // Reaching the budget exactly is not an error; the line appears only when a further document is
  // refused.
  EXPECT_EQ(LogText().find(line), std::string::npos);
  Scene().FreeScene(scene::kDeleteAll);
  Scene().isLevelPresent = false;
  Scene().LoadLevel("over.xml");
  EXPECT_EQ(Scene().StaticObjects().size(), 255u);
  // The log was not started again, but the check before this load found no such line, so this one
  // comes from over.xml. The full text also shows which include was the first to be refused.
  EXPECT_NE(LogText().find("over.xml: includes \"leaf.xml\" " + line), std::string::npos) << LogText();
}

// A document of no bytes is named in the log (it reads as nothing at all); one found
// nowhere stays silent.
TEST_F(LevelLoadTest, AnEmptyDocumentIsOneLineNamingIt) {
  WriteGameFile("empty.xml", "");
  WriteGameFile("outer.xml", "<scene><includes><include name=\"empty.xml\"/></includes></scene>");
  // The empty file is tried as the level itself and then as an include of another one. Both loads
  // write to one log, hence two lines in total and no third.
  Scene().LoadLevel("empty.xml");
  Scene().FreeScene(scene::kDeleteAll);
  Scene().isLevelPresent = false;
  Scene().LoadLevel("outer.xml");
  const std::string log = LogText();
  const std::string line = "empty.xml: empty or unreadable; not read.\n";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  const size_t second = log.find(line, first + 1);
  EXPECT_NE(second, std::string::npos) << "the include as well: " << log;
  EXPECT_EQ(log.find(line, second + 1), std::string::npos) << "once per load, not once per pass";
}

TEST_F(LevelLoadTest, AnUnparsableFileIsOneLineWithTheParsersTextAndTheLoadGoesOn) {
  WriteGameFile("broken.xml", "<scene>\n<static_objects>\n<object name=\"x\"></static_objects></scene>");
  Scene().LoadLevel("broken.xml");
  const std::string log = LogText();
  EXPECT_NE(log.find("broken.xml: mismatched tag at line 3, column 20; not read.\n"), std::string::npos) << log;
  // The list was opened before the error, yet nothing of a file that fails to parse is used.
  EXPECT_TRUE(Scene().StaticObjects().empty());
  EXPECT_EQ(physicsSteps, 300) << "the rest of the load runs";
  EXPECT_TRUE(Scene().isLevelPresent);
}

TEST_F(LevelLoadTest, AMissingLevelIsOneLineNamingItAndLeavesAnEmptyScene) {
  Scene().LoadLevel("nowhere.xml");
  EXPECT_EQ(physicsSteps, 300);
  // Unlike a readable level without rooms, which gets one default room.
  EXPECT_EQ(Scene().areas.RoomCount(), 0) << "no document was read, so no default room either";
  // Written without the final newline, because the same text is compared with the console's last
  // line.
  const std::string line = "Level \"nowhere.xml\" cannot be opened or is empty; the scene stays empty.";
  const std::string log = LogText();
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "the second pass says nothing more";
  EXPECT_EQ(console->LastLine(), line) << "the console, where \"map\" was typed, shows it too";
}

TEST_F(LevelLoadTest, AMissingIncludeIsSkippedSilently) {
  WriteGameFile("level.xml", "<scene><includes><include name=\"gone.xml\"/></includes><static_objects>" +
                                 ObjectXml("name=\"s\"") + "</static_objects></scene>");
  Scene().LoadLevel("level.xml");
  EXPECT_EQ(Names(Scene().StaticObjects()), "s");
  // Differs from an include that exists but is empty, which is named in the log.
  EXPECT_EQ(LogText().find("gone.xml"), std::string::npos) << "a release may leave an include out";
}

}  // namespace

namespace {

// A rigid body's link: type 3, records its updates.
class RigidBodyLink : public scene::ANILINK {
 public:
  // The type number is how the scene can tell a rigid body's link from others without knowing this
  // class.
  int GetType() const override { return 3; }
  void Update(uint32_t timeMs) override { updates.push_back(timeMs); }
  // Static because the links are created inside the load and the test holds no pointer to them. It
  // therefore has to be emptied before each load that is checked.
  static std::vector<uint32_t> updates;
};
std::vector<uint32_t> RigidBodyLink::updates;

TEST_F(LevelLoadTest, RigidBodiesOfALevelFileTakeTheirPoseAtTimeZero) {
  // Registered before the load, so that the physics_animation element in the file has a creator
  // when it is read.
  services.RegisterAniLinkKind("physics_animation",
                               {[](scene::LINK&) -> scene::ANILINK* { return new RigidBodyLink; }, nullptr});
  const std::string body = "<object name=\"body\"><position bonecount=\"1\"><bones><bone bone_id=\"0\"/></bones>"
                           "<animations><physics_animation/></animations></position></object>";
  WriteGameFile("level.xml", "<scene><dynamic_objects>" + body + "</dynamic_objects></scene>");
  RigidBodyLink::updates.clear();
  Scene().LoadLevel("level.xml");
  // Exactly one update, with time 0: the settling of the fresh load adds no further one.
  EXPECT_EQ(RigidBodyLink::updates, std::vector<uint32_t>{0});
  Scene().FreeScene(scene::kDeleteAll);
  // Keeps the second load a fresh one too, so the only difference left is a level file against a
  // text.
  Scene().isLevelPresent = false;
  RigidBodyLink::updates.clear();
  Scene().LoadLevelFromText("<scene><dynamic_objects>" + body + "</dynamic_objects></scene>");
  EXPECT_TRUE(RigidBodyLink::updates.empty()) << "a save's bodies keep the state they were saved with";
}

// Between the passes (while the loading screen is drawn) the file changes on disk:
// pass 2 reads the tree pass 1 parsed, so the level is the one pass 1 counted.
TEST_F(LevelLoadTest, PassTwoReadsTheTreesPassOneParsed) {
  WriteGameFile("level.xml", "<scene><dynamic_objects>" + ObjectXml("name=\"counted\"") + "</dynamic_objects></scene>");
  // Replaces the recording hook of the fixture, so this test has no pictures to check. The loading
  // screen is the moment used because it is drawn after pass 1 has counted and before pass 2
  // reads.
  hooks.drawLoadPicture = [this](LoadPicture picture, const char*, float) {
    if (picture == LoadPicture::LoadingScreen) WriteGameFile("level.xml", "<scene/>");
  };
  MakeScene();
  Scene().LoadLevel("level.xml");
  // The file on disk is an empty scene by now; reading it again in pass 2 would give no objects at
  // all.
  EXPECT_EQ(Names(Scene().DynamicObjects()), "counted");
}

}  // namespace
