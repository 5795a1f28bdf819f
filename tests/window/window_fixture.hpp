#pragma once
// A test of lumo3d in a window: an X server of its own, lumo3d started on it with a folder of the
// test's, and waits on what the X server shows of the window, each with a generous limit.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc98/display/rgb_image.hpp"
#include "tests/window/x_server.hpp"

namespace lumo3d::tests::window {

extern const std::filesystem::path program;

class WindowTest : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_window_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    XServer server;
    std::unique_ptr<Child> run;
    unsigned long window = 0;

    void SetUp() override;
    void TearDown() override;

    // lumo3d with `arguments`, in the test's folder, once its window is shown.
    void launch(const std::vector<std::string>& arguments);
    // Whether the window comes to show `picture` at `scale`.
    ::testing::AssertionResult shows(const pc98::RgbImage& picture, std::uint32_t scale = 1);
    // Whether the window comes to show a picture for which `condition` holds.
    ::testing::AssertionResult shows_one(const std::function<bool(const pc98::RgbImage&)>& condition,
                                         const std::string& what);
    ::testing::AssertionResult titled(const std::function<bool(const std::string&)>& condition);
    // Whether the program ends with `status` (and its window with it).
    ::testing::AssertionResult ends_with(int status);
};

// A run of lumo3d that must end with one line on standard error and no window.
struct ErrorCase {
    const char* what;
    std::vector<std::string> arguments;
    bool display;         // whether DISPLAY names the X server
    const char* message;  // a regular expression for the whole of standard error
};
// Each case ends with exit status 1, its message, and no window left.
void expect_errors(const std::vector<ErrorCase>& cases);

}  // namespace lumo3d::tests::window
