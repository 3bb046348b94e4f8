#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "application/playbook/Clock.h"
#include "application/playbook/PlaybookApplication.h"
#include "application/playbook/PlaybookProcess.h"
#include "graphics/Display.h"
#include "graphics/surface/Surface.h"
#include "mm/renderer.h"
#include "sound/mixer/Mixer.h"
#include "standin/standin.h"
#include "standin/window.h"
#include "support/HeadlessGL.h"
#include "support/PlaybookTest.h"
#include "support/Sandbox.h"
#include "support/TestVideo.h"

// Last: its macros (None, Bool, Status...) would meet the names above.
#include <X11/Xlib.h>

using namespace Vorn;

namespace {

using Clock = std::chrono::steady_clock;

const int WIDTH = 240;
const int HEIGHT = 320;
const Color BACKGROUND = {0, 0, 96, 255};
// Pixels in the middle third of the window.
const int MIDDLE = (2 * WIDTH / 3 - WIDTH / 3) * (2 * HEIGHT / 3 - HEIGHT / 3);

// Draws its own frame in one colour, under the movie when one plays.
class FrameApp : public PlaybookApplication {
public:
    FrameApp() : PlaybookApplication(0) {}
    void Render(Surface* screen) override { screen->Clear(BACKGROUND); }
    void OnTouchDown(int, int, int) override { ++touches; }
    int touches = 0;
};

// What the window shows: its pixels as the X server has them.
struct Shot {
    std::vector<unsigned char> rgba;
    bool ok = false;

    // Each pixel in the middle third of the window.
    template <typename F> void EachMiddle(const F& f) const
    {
        for (int y = HEIGHT / 3; y < 2 * HEIGHT / 3; ++y)
            for (int x = WIDTH / 3; x < 2 * WIDTH / 3; ++x)
                f(&rgba[(static_cast<size_t>(y) * WIDTH + x) * 4]);
    }
    // Distinct colours (to 5 bits a channel) in the middle third.
    size_t MiddleColours() const
    {
        std::set<unsigned> colours;
        EachMiddle([&](const unsigned char* p) { colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)); });
        return colours.size();
    }
    int MiddleBackground() const
    {
        int count = 0;
        EachMiddle([&](const unsigned char* p) { count += p[0] < 8 && p[1] < 8 && p[2] > 88 && p[2] < 104; });
        return count;
    }
};

// The real process start on the desktop backend, in a window of 240 x 320 (run under xvfb-run by
// the ctest "movie_window_xvfb"); skipped where no X server is reachable.
class MovieWindow : public VornTest::PlaybookTest<FrameApp> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X server (DISPLAY unset)";
        // Longer than any run: only a click, or the loss of its picture, ends it.
        ASSERT_TRUE(VornTest::MakeTestVideo(videos / "intro.mp4", 600.0, 160, 120, 2, true))
            << "ffmpeg could not make the test video (scripts/install-deps installs it)";
        ASSERT_EQ(symlink((videos / "intro.mp4").c_str(), VornTest::Sandbox::Native("intro.mp4").c_str()), 0);
        standin_set_backend(STANDIN_BACKEND_SDL);
        standin_set_display_size(WIDTH, HEIGHT);
        StartProcess(new FrameApp);
    }
    void TearDown() override { StopProcess(); }

    // Passes of the loop for a while, at about the display's rate.
    void Run(double seconds)
    {
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
            app->RunPass(last);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    // Passes of the loop until done() holds, however long a busy machine takes; false only when
    // nothing happens for longer than any test should take.
    template <typename Done>
    bool RunUntil(Done done)
    {
        const auto start = Clock::now();
        while (!done())
            if (Run(0.05), Clock::now() - start > std::chrono::seconds(200))
                return false;
        return true;
    }
    bool RunUntilThePictureShows(Shot& shot)
    {
        return RunUntil([&] {
            shot = Take();
            return app->IsMovieFinished() || (shot.ok && shot.MiddleBackground() == 0);
        }) && !app->IsMovieFinished();
    }
    bool RunUntilThePictureShows() { Shot shot; return RunUntilThePictureShows(shot); }
    Shot Take()
    {
        Shot shot;
        shot.rgba.resize(static_cast<size_t>(WIDTH) * HEIGHT * 4);
        shot.ok = standin_window_read_pixels(app->GetWindow(), WIDTH, HEIGHT, shot.rgba.data(), WIDTH * 4) == 0;
        return shot;
    }

    VornTest::TempDir videos;
    VornTest::Sandbox sandbox;
};

} // namespace

TEST_F(MovieWindow, TheMovieShowsUntilAClickEndsItAndTheApplicationsFrameComesBack)
{
    Run(0.5);
    Shot before = Take();
    ASSERT_TRUE(before.ok);
    EXPECT_EQ(before.MiddleBackground(), MIDDLE) << "the application's own frame";

    app->PlayMovie("intro.mp4", 30);
    ASSERT_FALSE(app->IsMovieFinished());
    // The picture comes up once the player has chosen its output.
    Shot during;
    ASSERT_TRUE(RunUntilThePictureShows(during));
    EXPECT_GE(during.MiddleColours(), 6u) << "the test pattern's bars";

    // The window is centred on the virtual screen of 1280 x 1024, where the pointer starts (a
    // move there with --sync would wait for ever).
    const std::string click = "xdotool mousemove --sync 600 480 sleep 0.2 click 1";
    ASSERT_EQ(std::system(click.c_str()), 0) << "xdotool (scripts/install-deps installs it)";
    EXPECT_TRUE(RunUntil([this] { return app->IsMovieFinished(); })) << "the click ends the movie";
    Shot after;
    EXPECT_TRUE(RunUntil([&] {
        after = Take();
        return after.ok && after.MiddleBackground() == MIDDLE;
    })) << "the application's frame is back";
    EXPECT_EQ(app->touches, 0) << "and the click does not reach it";
    EXPECT_TRUE(RunUntil([] { return standin_mmr_live_players() == 0; }));
}

// The player's output thread stuck for good (as in a driver that spins on a connection that has
// gone), and then its connection killed by another client: the movie still ends.
TEST_F(MovieWindow, AMovieWhosePictureLosesItsConnectionEnds)
{
    app->PlayMovie("intro.mp4", 0);
    ASSERT_TRUE(RunUntilThePictureShows());
    ASSERT_GT(VornTest::HoldThreads(VornTest::Threads("mpv/vo")), 0);
    ASSERT_EQ(std::system("xdotool search --class '^mpv$' windowkill"), 0);
    EXPECT_TRUE(RunUntil([this] { return app->IsMovieFinished(); }));
    VornTest::ReleaseThreads();
}

// A picture taken away while the player's output thread is held waits on the player, which loses
// its picture meanwhile: the player has gone with its picture, which is said as it is, not as ten
// seconds passed.
TEST_F(MovieWindow, APlayerGivenUpWhileItsPictureIsTakenAwayHasTakenItAway)
{
    mmr_connection_t* connection = mmr_connect(nullptr);
    mmr_context_t* ctx = mmr_context_create(connection, "GivenUp", 0, 0777);
    ASSERT_TRUE(ctx);
    const int video = mmr_output_attach(ctx, "screen:?winid=Movie&wingrp=VornApplication", "video");
    ASSERT_GE(video, 0);
    ASSERT_EQ(mmr_input_attach(ctx, ("file://" + videos / "intro.mp4").c_str(), "track"), 0);
    ASSERT_EQ(mmr_play(ctx), 0);
    ASSERT_TRUE(RunUntil([this] { return Take().MiddleBackground() == 0; })) << "no picture";
    ASSERT_GT(VornTest::HoldThreads(VornTest::Threads("mpv/vo")), 0);
    const auto start = Clock::now();
    auto detach = std::async(std::launch::async, [ctx, video] {
        const int result = mmr_output_detach(ctx, static_cast<unsigned>(video));
        return std::make_pair(result, errno);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(std::system("xdotool search --class '^mpv$' windowkill"), 0);
    const bool returned = detach.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    VornTest::ReleaseThreads();
    ASSERT_TRUE(returned) << "the detach waited on the player";
    const auto result = detach.get();
    // Unless the player took longer than that to be given up, on a busy machine.
    if (result.first != 0) {
        EXPECT_TRUE(result.second == ETIMEDOUT && Clock::now() - start >= std::chrono::seconds(10))
            << standin_last_error();
    }
    EXPECT_EQ(mmr_context_destroy(ctx), 0);
    mmr_disconnect(connection);
}

// Other connections of the process to the X server come and go while the movie plays: one cut by
// another client (its owner never closes it) and many opened and closed by their owner. The movie
// plays on.
TEST_F(MovieWindow, OtherConnectionsOfTheProcessCutOrClosedLeaveTheMovieBe)
{
    app->PlayMovie("intro.mp4", 0);
    ASSERT_TRUE(RunUntilThePictureShows());
    ::Display* cut = XOpenDisplay(nullptr);
    ::Display* killer = XOpenDisplay(nullptr);
    ASSERT_TRUE(cut && killer);
    const Window window = XCreateSimpleWindow(cut, DefaultRootWindow(cut), 0, 0, 8, 8, 0, 0, 0);
    XSync(cut, False);
    XKillClient(killer, window);
    XCloseDisplay(killer);
    // cut is left as it is: Xlib would meet its loss.
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(2)) {
        if (::Display* brief = XOpenDisplay(nullptr))
            XCloseDisplay(brief);
        Run(0.02);
    }
    EXPECT_FALSE(app->IsMovieFinished());
}

// After a give-up the process still ends, and ends as the application asked: its own exit
// handlers run, even while a thread bearing the name of the player's output thread keeps taking
// stderr's lock.
TEST_F(MovieWindow, AfterALostPictureTheApplicationsExitHandlersRunAndTheEndComes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(150);
            std::atexit([] { std::fputs("the application's handler ran\n", stderr); });
            std::thread([] {
                prctl(PR_SET_NAME, "mpv/vo");
                for (;;) {
                    flockfile(stderr);
                    usleep(2000);
                    funlockfile(stderr);
                    usleep(200);
                }
            }).detach();
            app->PlayMovie("intro.mp4", 0);
            if (RunUntilThePictureShows() &&
                std::system("xdotool search --class '^mpv$' windowkill") == 0 &&
                RunUntil([this] { return app->IsMovieFinished(); }))
                std::exit(3);
            std::exit(1);
        },
        testing::ExitedWithCode(3), "the movie stops: its picture lost(.|\n)*the application's handler ran");
}
