/*
 * Starts the program under test on the fixture's X server and turns what the server reports into
 * test assertions. launch() must come first, because it sets the child and the window number that
 * the other checks use. Those checks ask again and again until a condition holds or the time is
 * up, and on failure they add what the program wrote to standard error. expect_errors works
 * without the fixture, with one server for all its cases and a new child for each.
 */
#include "tests/window/window_fixture.hpp"

#include <regex>

#include "tests/tools/scene/scene_pictures.hpp"

namespace lumo3d::tests::window {

namespace fs = std::filesystem;

const fs::path program{LUMO3D_PROGRAM};

void WindowTest::SetUp() {
    fs::create_directories(folder);
}

// The child goes first: its destructor kills a program that still runs, so nothing writes into the
// folder while it is being removed.
void WindowTest::TearDown() {
    run.reset();
    fs::remove_all(folder);
}

void WindowTest::launch(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{program.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Standard error and output go to files in the test's folder, which is also the program's
    // working folder, so TearDown clears them away with everything else.
    run = std::make_unique<Child>(command, server.environment(), folder / "stderr.txt", folder, folder / "stdout.txt");
    const std::optional<unsigned long> shown = server.window_of(run->pid(), patience);
    ASSERT_TRUE(shown) << "no window; the program said: " << run->error_text();
    window = *shown;
}

::testing::AssertionResult WindowTest::shows(const pc98::RgbImage& picture, std::uint32_t scale) {
    const pc98::RgbImage expected = scaled(picture, scale);
    std::string difference;
    // `difference` keeps the result of the last look, so a failure tells how the final picture
    // differed and not the first one.
    if (eventually([&] {
            difference = tools::scene::picture_difference(server.picture(window), expected);
            return difference.empty();
        })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window does not show the picture: " << difference
                                         << (run->running() ? "" : "; the program ended")
                                         << "; the program said: " << run->error_text();
}

::testing::AssertionResult WindowTest::shows_one(const std::function<bool(const pc98::RgbImage&)>& condition,
                                                 const std::string& what) {
    if (eventually([&] { return condition(server.picture(window)); })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window never shows " << what
                                         << (run->running() ? "" : "; the program ended")
                                         << "; the program said: " << run->error_text();
}

::testing::AssertionResult WindowTest::titled(const std::function<bool(const std::string&)>& condition) {
    std::string title;
    if (eventually([&] {
            title = server.title(window);
            return condition(title);
        })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the title stays \"" << title << "\"";
}

::testing::AssertionResult WindowTest::ends_with(int status) {
    const std::optional<int> ended = run->wait(patience);
    // A program still running at the limit gives no value, which is unequal to every status, so
    // running too long fails here as well.
    if (ended != status) {
        return ::testing::AssertionFailure()
               << "the program " << (ended ? "ended with " + std::to_string(*ended) : "goes on")
               << "; it said: " << run->error_text();
    }
    // A limit of zero means a single look: the window must be gone already once the program has
    // ended.
    if (server.window_of(run->pid(), std::chrono::milliseconds(0))) {
        return ::testing::AssertionFailure() << "its window stays";
    }
    return ::testing::AssertionSuccess();
}

void expect_errors(const std::vector<ErrorCase>& cases) {
    XServer server;
    const fs::path error_file = fs::path(::testing::TempDir()) / ("lumo3d_window_errors_" + std::to_string(getpid()));
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> command{program.string()};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> environment = server.environment();
        if (!c.display) {
            // Taking the variable out of the list altogether makes the program see it as not set,
            // which is different from an empty one.
            std::erase_if(environment, [](const std::string& e) { return e.starts_with("DISPLAY="); });
        }
        Child run(command, environment, error_file);
        EXPECT_EQ(run.wait(patience), 1);
        EXPECT_TRUE(std::regex_match(run.error_text(), std::regex(c.message))) << run.error_text();
        // The server serves every case, but windows are looked up by process number, so one case
        // cannot be blamed for another's window.
        EXPECT_FALSE(server.window_of(run.pid(), std::chrono::milliseconds(0)));
    }
    fs::remove(error_file);
}

}  // namespace lumo3d::tests::window
