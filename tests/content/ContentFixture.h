/*
 * Gives content tests the same starting point: SetUp resets the engine, points the data directory
 * at an empty folder, installs the services, seeds the random generator with a fixed value and
 * registers the scenes. TearDown resets the engine first and deletes the folder last.
 */
#pragma once
// A fresh engine, fake services and a temporary data directory for each content test.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Engine.h"
#include "platform/random/Random.h"
#include "platform/sdk/Fakes.h"
#include "platform/sdk/Services.h"
#include "platform/storage/DataDir.h"

struct ContentTest : ::testing::Test {
    std::filesystem::path dir;
    eng::sdk::FakeServices services;

    void SetUp() override {
        eng::Engine::Reset();
        static int n = 0;
        // The process id keeps parallel test processes apart, and the counter separates tests
        // within one process.
        dir = std::filesystem::temp_directory_path() / ("content-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        eng::DataDir::SetPath(dir.string());
        services = eng::sdk::FakeServices::Install();
        services.social->completeAtOnce = true;
        eng::Audio::SetOutput(nullptr);
        eng::Random::InitState(7);
        content::SetLevelsFile("");
        content::RegisterScenes();
    }
    void TearDown() override {
        eng::Engine::Reset();
        eng::sdk::Services::Reset();
        eng::DataDir::SetPath("");
        content::SetLevelsFile("");
        std::error_code ec;
        // With the error code, a failed removal does not throw out of TearDown.
        std::filesystem::remove_all(dir, ec);
    }
};
