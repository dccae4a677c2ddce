#pragma once
// The game's scenes, as a scene editor would hold them: the start-up scene with the services
// that outlive levels, and the level scene that every level reloads.
//
//   content::RegisterScenes();                  // once, before the first load
//   eng::SceneManager::LoadScene(content::kStartupScene);
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/Level.h"
#include "platform/nrbf/Result.h"
#include "progression/LevelGenerator.h"

namespace eng {
class Scene;
}

namespace content {

constexpr const char* kStartupScene = "Startup";
constexpr const char* kLevelScene = "Level";

// Registers "Startup" and "Level" with the scene manager.
void RegisterScenes();

// The start-up scene: SdkMgr, AdMgr and MaxABConfig on one root object (they keep themselves
// across loads), then a load of the level scene.
void BuildStartupScene(eng::Scene& scene);
// The level scene: managers, camera, fighters, props, pools and every canvas.
void BuildLevelScene(eng::Scene& scene);

// The authored levels: data/levels.json, built into the game. A file is read instead only where
// one is named (SetLevelsFile(), else the DUEL_LEVELS_FILE environment variable) or installed
// beside the executable (data/levels.json next to it). A file that is missing or bad is logged
// as an error and the built-in copy is played.
void SetLevelsFile(std::string path);
// The file that will be read; empty when the built-in copy is used.
std::string LevelsFilePath();
const std::vector<game::Level>& AuthoredLevels();
// Forgets the levels read so far (the next AuthoredLevels() reads the file again).
void ReloadAuthoredLevels();
// The built-in copy of data/levels.json.
std::vector<game::Level> BuiltInLevels();
// The levels of a file as the game would take them, or the reason the game would refuse the
// whole file and play the built-in copy (one line naming the file, the level and the field).
eng::Result<std::vector<game::Level>> CheckLevelsFile(const std::string& path);
// The texts built in (for the balance tool's record of what it played).
std::string_view BuiltInLevelsJson();
std::string_view BuiltInGeneratorJson();

// What a generated level is drawn from: data/generator.json, built in and overridden in the
// same way as the levels (SetGeneratorFile(), else DUEL_GENERATOR_FILE, else data/generator.json
// beside the executable). A file that is missing or bad is logged and the built-in copy is used.
void SetGeneratorFile(std::string path);
std::string GeneratorFilePath();
const game::LevelGenerator& Generator();
game::LevelGenerator BuiltInGenerator();

// Skins every fighter offers (children of its skin parent).
constexpr int kSkinCount = 8;

// The picture of the skin offer, in pixels (the size it takes on a 540 x 960 screen).
constexpr int kRewardPictureWidth = 340;
constexpr int kRewardPictureHeight = 440;

}  // namespace content
