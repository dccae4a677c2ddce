/*
 * Exercises Settings against a real folder on disk, one fresh temporary folder per test. Settings
 * and DataDir are used through static calls, so their state outlives a test; the fixture points
 * DataDir at the new folder, and Reload drops what is in memory at both ends of each test. Most
 * tests follow one path: set values, Save, Restart, then read back, so that what the getters
 * return must have come from the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/DataDir.h"
#include "platform/storage/Settings.h"

namespace fs = std::filesystem;
using eng::Settings;

namespace {

struct SettingsTest : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "duel-settings-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and
        // tmpl holds the real folder name only after this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        eng::DataDir::SetPath(dir.string());
        // Must follow SetPath, so that the next read looks in the new folder. The file is read at
        // the first access after Reload, not here, which lets a test call WriteFile after SetUp
        // and still have its text loaded.
        Settings::Reload();
    }
    void TearDown() override {
        Settings::Reload();
        eng::DataDir::SetPath("");
        // With an error_code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A new run of the application: nothing in memory, the file read again.
    static void Restart() { Settings::Reload(); }

    // Gives an empty string when the file cannot be opened, the same as for an empty file.
    std::string FileText() const {
        std::ifstream in(dir / Settings::kFileName);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next Settings call.
    void WriteFile(const std::string& text) const { std::ofstream(dir / Settings::kFileName) << text; }
};

TEST_F(SettingsTest, MissingKeysGiveTheDefaultAndNoFileIsWrittenUntilSomethingChanges) {
    EXPECT_FALSE(Settings::HasKey("maxad_frequency"));
    EXPECT_FLOAT_EQ(Settings::GetFloat("maxad_frequency", 30.f), 30.f);
    EXPECT_EQ(Settings::GetInt("count", 7), 7);
    // With nothing changed, Save succeeds without creating the file; reading defaults does not
    // count as a change.
    EXPECT_TRUE(Settings::Save());
    EXPECT_FALSE(fs::exists(dir / Settings::kFileName));
}

TEST_F(SettingsTest, SavedValuesSurviveARestartExactly) {
    const float awkward = 0.1f + 0.2f;  // not representable in a short decimal
    Settings::SetFloat("maxad_frequency", 45.f);
    Settings::SetFloat("awkward", awkward);
    Settings::SetFloat("negative", -2.5f);
    Settings::SetInt("levels", -7);
    // 2147483647 has no exact float form and would come back as 2147483648 if integers passed
    // through a float on the way.
    Settings::SetInt("big", std::numeric_limits<int32_t>::max());
    ASSERT_TRUE(Settings::Save());
    EXPECT_FALSE(fs::exists(dir / (std::string(Settings::kFileName) + ".tmp")));

    Restart();
    EXPECT_TRUE(Settings::HasKey("maxad_frequency"));
    EXPECT_EQ(Settings::GetFloat("maxad_frequency", 0.f), 45.f);
    // EXPECT_EQ, not EXPECT_FLOAT_EQ: the text form must carry enough digits to give back the
    // identical float.
    EXPECT_EQ(Settings::GetFloat("awkward", 0.f), awkward);
    EXPECT_EQ(Settings::GetFloat("negative", 0.f), -2.5f);
    EXPECT_EQ(Settings::GetInt("levels", 0), -7);
    EXPECT_EQ(Settings::GetInt("big", 0), std::numeric_limits<int32_t>::max());
}

TEST_F(SettingsTest, UnsavedChangesAreLostAtRestart) {
    Settings::SetFloat("a", 1.f);
    ASSERT_TRUE(Settings::Save());
    Settings::SetFloat("a", 2.f);
    Settings::SetInt("b", 3);
    Restart();
    EXPECT_EQ(Settings::GetFloat("a", 0.f), 1.f);
    EXPECT_FALSE(Settings::HasKey("b"));
}

TEST_F(SettingsTest, AKeyHoldsOneTypeAndTheOtherGetterGivesItsDefault) {
    Settings::SetInt("k", 5);
    // No conversion between types: the stored 5 is not given as 5.0, the caller's default is.
    EXPECT_EQ(Settings::GetFloat("k", -1.f), -1.f);
    EXPECT_EQ(Settings::GetInt("k", -1), 5);
    Settings::SetFloat("k", 2.5f);  // replaces the integer
    EXPECT_EQ(Settings::GetInt("k", -1), -1);
    EXPECT_EQ(Settings::GetFloat("k", -1.f), 2.5f);
    ASSERT_TRUE(Settings::Save());
    Restart();
    // Checked again from the file, where a leftover integer entry for the same key would show up.
    EXPECT_EQ(Settings::GetInt("k", -1), -1);
    EXPECT_EQ(Settings::GetFloat("k", -1.f), 2.5f);
}

TEST_F(SettingsTest, DeletedKeysStayDeletedAfterSave) {
    Settings::SetFloat("a", 1.f);
    Settings::SetFloat("b", 2.f);
    // Puts both keys on disk first, so the second Save has to remove "a" from an existing file.
    ASSERT_TRUE(Settings::Save());
    Settings::DeleteKey("a");
    ASSERT_TRUE(Settings::Save());
    Restart();
    EXPECT_FALSE(Settings::HasKey("a"));
    EXPECT_EQ(Settings::GetFloat("b", 0.f), 2.f);
}

TEST_F(SettingsTest, NonFiniteFloatsAreRefusedWithAWarning) {
    Settings::SetFloat("x", 4.f);
    eng::LogCapture log;
    Settings::SetFloat("x", std::numeric_limits<float>::quiet_NaN());
    Settings::SetFloat("x", std::numeric_limits<float>::infinity());
    Settings::SetFloat("y", -std::numeric_limits<float>::infinity());
    // One warning for each refused call: NaN, infinity and negative infinity. A refusal leaves the
    // earlier 4 in "x" and does not create "y".
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 3);
    EXPECT_EQ(Settings::GetFloat("x", 0.f), 4.f);
    EXPECT_FALSE(Settings::HasKey("y"));
}

TEST_F(SettingsTest, ADamagedFileIsMovedAsideAndTheRunStartsFromDefaults) {
    WriteFile("{\"floats\": {\"a\": 1.0");  // cut short
    // Has to exist before the first getter, since that call reads the file and logs the damage.
    eng::LogCapture log;
    EXPECT_EQ(Settings::GetFloat("a", 9.f), 9.f);
    EXPECT_TRUE(log.ContainsSubstring("damaged"));
    EXPECT_TRUE(fs::exists(dir / (std::string(Settings::kFileName) + ".bad")));

    Settings::SetFloat("a", 3.f);
    ASSERT_TRUE(Settings::Save());
    Restart();
    EXPECT_EQ(Settings::GetFloat("a", 0.f), 3.f);
}

TEST_F(SettingsTest, EntriesOfTheWrongShapeAreSkippedAndTheRestRead) {
    WriteFile(R"({"floats": {"good": 1.5, "text": "7", "nothing": null, "whole": 2, "past": 1e39},
                  "ints": {"n": 4, "frac": 1.5, "huge": 99999999999}})");
    eng::LogCapture log;
    EXPECT_EQ(Settings::GetFloat("good", 0.f), 1.5f);
    EXPECT_EQ(Settings::GetFloat("whole", 0.f), 2.f);
    EXPECT_EQ(Settings::GetInt("n", 0), 4);
    // "past" is beyond the largest float: no float could hold it.
    for (const char* key : {"text", "nothing", "frac", "huge", "past"}) EXPECT_FALSE(Settings::HasKey(key)) << key;
    // The five are "text", "nothing" and "past" among the floats, "frac" and "huge" among the
    // ints; 99999999999 is above the int32 limit of 2147483647. The whole number 2 is accepted as
    // a float.
    EXPECT_TRUE(log.ContainsSubstring("ignored 5 unreadable entries"));
    EXPECT_TRUE(log.ContainsSubstring("floats.past"));
}

TEST_F(SettingsTest, AFailedSaveKeepsTheValuesAndTheOldFile) {
    Settings::SetFloat("a", 1.f);
    ASSERT_TRUE(Settings::Save());
    const std::string before = FileText();

    // Returning false stops the write just before the rename, so the new bytes never take the
    // place of the old file.
    eng::SetBeforeRenameHook([](const std::string&) { return false; });
    Settings::SetFloat("a", 2.f);
    eng::LogCapture log;
    EXPECT_FALSE(Settings::Save());
    // The hook stays set until cleared, and would stop the second Save below as well.
    eng::SetBeforeRenameHook(nullptr);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(Settings::GetFloat("a", 0.f), 2.f);

    // Still marked as changed: the next save writes it.
    ASSERT_TRUE(Settings::Save());
    Restart();
    EXPECT_EQ(Settings::GetFloat("a", 0.f), 2.f);
}

}  // namespace
