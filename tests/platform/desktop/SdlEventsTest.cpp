/*
 * Pushes synthetic SDL events into the desktop backend and checks what they turn into, read back
 * through Drain. The left mouse button and fingers become touch contacts: each gets a small id,
 * and its position is clamped to a 200 x 300 window. Window close, focus and minimise events
 * become navigator exit, activation and window-state events. SetUp has to create, size and locate
 * the window before any event is pushed. A second fixture swaps PATH for a scratch directory so
 * that it controls which xdg-open navigator_invoke runs.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "bps/bps.h"
#include "bps/navigator.h"
#include "screen/screen.h"
#include "standin/events.h"
#include "standin/standin.h"
#include "DesktopWindowTest.h"
#include "support/PendingEvents.h"
#include "support/Sandbox.h"

// Xlib's macros (None, Bool, Status) would clash with the test framework's names: last.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// Short texts for what one drain delivers.
std::vector<std::string> Drain()
{
    // Each delivered event becomes one string, in delivery order. Navigator events read "nav
    // <code>", with the window state added for NAVIGATOR_WINDOW_STATE. Every other event is read
    // as a screen touch event, "<kind> <x> <y> <touch id>".
    std::vector<std::string> seen;
    VornTest::ForEachPendingEvent([&](bps_event_t* e) {
        if (bps_event_get_domain(e) == navigator_get_domain()) {
            unsigned code = bps_event_get_code(e);
            std::string text = "nav " + std::to_string(code);
            // Only window-state events carry a second number, so the expected strings of the other
            // navigator events have just the code.
            if (code == NAVIGATOR_WINDOW_STATE)
                text += " " + std::to_string(navigator_event_get_window_state(e));
            seen.push_back(text);
            return;
        }
        int type = 0, pos[2] = {0, 0}, id = 0;
        screen_event_t s = screen_event_get_event(e);
        screen_get_event_property_iv(s, SCREEN_PROPERTY_TYPE, &type);
        screen_get_event_property_iv(s, SCREEN_PROPERTY_SOURCE_POSITION, pos);
        screen_get_event_property_iv(s, SCREEN_PROPERTY_TOUCH_ID, &id);
        // Any type other than a touch or a move is labelled "up", so this reader suits only the
        // touch events these tests produce.
        const char* kind = type == SCREEN_EVENT_MTOUCH_TOUCH ? "down" : type == SCREEN_EVENT_MTOUCH_MOVE ? "move" : "up";
        seen.push_back(std::string(kind) + " " + std::to_string(pos[0]) + " " + std::to_string(pos[1]) +
                       " " + std::to_string(id));
    });
    return seen;
}

// The desktop backend with a real window of 200 x 300 (run under xvfb-run by the ctest
// "platform_desktop_xvfb"); skipped where no X server is reachable.
class SdlEvents : public DesktopWindowTest {
protected:
    void SetUp() override
    {
        // An empty DISPLAY is treated like an unset one, since no X connection could be made with
        // either.
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X server (DISPLAY unset)";
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_EQ(navigator_request_events(0), BPS_SUCCESS);
        ASSERT_NO_FATAL_FAILURE(CreateWindow());
        const int size[2] = {200, 300};
        // This 200 x 300 buffer size sets the bounds the expected positions are clamped to, from 0
        // 0 to 199 299.
        ASSERT_EQ(screen_set_window_property_iv(window, SCREEN_PROPERTY_BUFFER_SIZE, size), 0);
        ASSERT_EQ(screen_create_window_buffers(window, 2), 0);
        // The SDL window is found by trying ids in turn. The loop stops at the first live id below
        // 1000, which assumes this window is the only SDL window.
        for (Uint32 id = 1; id < 1000 && !sdlWindow; ++id)
            sdlWindow = SDL_GetWindowFromID(id);
        ASSERT_NE(sdlWindow, nullptr);
        // Drain is handed to Settle as its reader, so each test starts from whatever the window's
        // creation left behind.
        Settle(200, Drain);
    }

    void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        SDL_Event e = {};
        e.type = type;
        // SDL_Event is a union, so motion and button events must be filled through their own
        // member structs for the backend to read the right fields.
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(sdlWindow);
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = SDL_GetWindowID(sdlWindow);
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }

    void Finger(Uint32 type, SDL_FingerID finger, float x, float y)
    {
        SDL_Event e = {};
        e.type = type;
        // All fingers share touch device 7. Their x and y are fractions of the window, for example
        // 0.25 and 0.1 give 50 30 on a 200 x 300 window.
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = SDL_GetWindowID(sdlWindow);
        SDL_PushEvent(&e);
    }

    void Window(Uint8 event)
    {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(sdlWindow);
        SDL_PushEvent(&e);
    }

    // Set by the id scan in SetUp; every helper stamps its id on the events it pushes.
    SDL_Window* sdlWindow = nullptr;
};

} // namespace

TEST_F(SdlEvents, TheLeftButtonIsFingerZeroAndMovesOnlyWhileHeld)
{
    // Hovering, the right button, motion after release and a release with no press all produce
    // nothing. The drag outside the window is clamped: -40 400 becomes 0 299.
    Mouse(SDL_MOUSEMOTION, 5, 5);                       // hover
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT);
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    Mouse(SDL_MOUSEMOTION, 15, 25);
    Mouse(SDL_MOUSEMOTION, -40, 400);                   // dragged out of the window
    Mouse(SDL_MOUSEBUTTONUP, -40, 400);
    Mouse(SDL_MOUSEMOTION, 30, 30);
    Mouse(SDL_MOUSEBUTTONUP, 30, 30);                   // no press to end
    std::vector<std::string> expected = {"down 10 20 0", "move 15 25 0", "move 0 299 0", "up 0 299 0"};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(SdlEvents, FingersGetTheSmallestFreeIds)
{
    // An SDL finger id this large still comes out as touch id 0, so touch ids are handed out anew
    // rather than copied from SDL.
    const SDL_FingerID big = static_cast<SDL_FingerID>(0x7FFFFFFF12345678LL);
    Finger(SDL_FINGERDOWN, big, 0.5f, 0.5f);
    Finger(SDL_FINGERDOWN, 42, 0.25f, 0.1f);
    Finger(SDL_FINGERMOTION, big, 0.75f, 0.5f);
    Finger(SDL_FINGERUP, big, 0.75f, 0.5f);
    // Finger 42 still holds id 1 here. So the mouse takes the freed 0, finger 99 gets 2, and its
    // 1.0 1.0 is clamped to the last pixel, 199 299.
    Mouse(SDL_MOUSEBUTTONDOWN, 1, 2);                   // the mouse takes the freed id
    Finger(SDL_FINGERDOWN, 99, 1.0f, 1.0f);
    Finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f);        // never went down
    std::vector<std::string> expected = {"down 100 150 0", "down 50 30 1", "move 150 150 0",
                                         "up 150 150 0",   "down 1 2 0",   "down 199 299 2"};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(SdlEvents, MoreFingersThanTouchIdsAreDropped)
{
    // 257 fingers go down but only 256 touch ids exist (0 to 255), so the last finger gets none.
    // Its lift yields nothing, and lifting finger 1255 yields "up 0 0 255". That gives 256 downs
    // and one up.
    for (int i = 0; i < 257; ++i)
        Finger(SDL_FINGERDOWN, 1000 + i, 0.0f, 0.0f);
    Finger(SDL_FINGERUP, 1000 + 256, 0.0f, 0.0f);
    Finger(SDL_FINGERUP, 1000 + 255, 0.0f, 0.0f);
    std::vector<std::string> seen = Drain();
    ASSERT_EQ(seen.size(), 257u);
    EXPECT_EQ(seen[255], "down 0 0 255");
    EXPECT_EQ(seen[256], "up 0 0 255");
    // Lifts the remaining fingers so that none stays held when the fixture tears down.
    for (int i = 0; i < 256; ++i)
        Finger(SDL_FINGERUP, 1000 + i, 0.0f, 0.0f);
    Drain();
}

TEST_F(SdlEvents, ClosingTheWindowIsOneExit)
{
    // A window close followed by SDL_QUIT yields a single navigator event, not one for each.
    Window(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::vector<std::string> expected = {"nav 2"};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(SdlEvents, FocusAndMinimisingBecomeActivationAndWindowStates)
{
    // The repeated focus loss adds nothing. Nine window events yield six navigator events.
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Window(SDL_WINDOWEVENT_HIDDEN);
    Window(SDL_WINDOWEVENT_RESTORED);
    Window(SDL_WINDOWEVENT_SHOWN);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    std::vector<std::string> expected = {"nav 11", "nav 3 1", "nav 3 2", "nav 3 0", "nav 11", "nav 10"};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(SdlEvents, ABackgroundedApplicationsEmptyPollWaits)
{
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Drain();
    Uint32 start = SDL_GetTicks();
    // Ten empty drains must take at least 50 ms in the background, an average of 5 ms each, and
    // under 50 ms in the foreground.
    for (int i = 0; i < 10; ++i)
        Drain();
    EXPECT_GE(SDL_GetTicks() - start, 50u) << "ten empty polls in the background take a while";
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    start = SDL_GetTicks();
    for (int i = 0; i < 10; ++i)
        Drain();
    EXPECT_LT(SDL_GetTicks() - start, 50u) << "and in the foreground they do not";
}

// Another client's window going away (a video player's, a library's) is not the application's,
// even when the X server's complaint about it comes to this process; the application's own window
// destroyed by another client ends the run as a close does (found out here by the wait of the
// backgrounded application).
TEST_F(SdlEvents, OnlyTheApplicationsOwnWindowGoingAwayEndsTheRun)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    // Creating and destroying this window on a second connection is foreign to the application.
    // Destroying it twice makes the X server report an error, and XSync makes both requests reach
    // the server before the drains run.
    const ::Window foreign = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(other, foreign);
    XDestroyWindow(other, foreign);
    XSync(other, False);
    EXPECT_EQ(Drain(), std::vector<std::string>{});
    EXPECT_EQ(Drain(), std::vector<std::string>{});

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info));
    // Destroys the application's own X window from the other connection.
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    std::vector<std::string> seen;
    // Up to three drains are collected, since the exit may come in any of them.
    for (int drain = 0; drain < 3; ++drain)
        for (const std::string& event : Drain())
            seen.push_back(event);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "nav 2"), seen.end());
}

namespace {

// navigator_invoke on the desktop: the opener is whatever xdg-open PATH finds.
class DesktopInvoke : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend is chosen before navigator_invoke runs, and PATH is narrowed to the scratch
        // directory so that only an opener written there can be found.
        standin_set_backend(STANDIN_BACKEND_SDL);
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        setenv("PATH", m_bin.Path().c_str(), 1);
    }
    // PATH is set back to its saved value. A PATH that was unset is restored as an empty string.
    void TearDown() override { setenv("PATH", m_path.c_str(), 1); }

    // An opener that records its argument, complains on stderr as xdg-open does, and exits with
    // status.
    void Opener(int status)
    {
        // printf '%s' records the address with no newline, so the file holds exactly the argument.
        std::string script = "#!/bin/sh\nprintf '%s' \"$1\" > '" + m_bin.Path() +
                             "/opened'\necho 'xdg-open: no method available' >&2\nexit " +
                             std::to_string(status) + "\n";
        VornTest::WriteText(m_bin / "xdg-open", script);
        // The script needs execute permission to be found and run as xdg-open.
        chmod((m_bin / "xdg-open").c_str(), 0755);
    }

    VornTest::TempDir m_bin;
    std::string m_path;
};

} // namespace

TEST_F(DesktopInvoke, FailsWithoutAnOpener)
{
    char* error = nullptr;
    testing::internal::CaptureStderr();
    // The scratch directory is empty, so no opener exists and the call fails. The error string
    // must name xdg-open and be released with bps_free.
    EXPECT_EQ(navigator_invoke("https://example.org/", &error), BPS_FAILURE);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("xdg-open"), std::string::npos) << error;
    // The player is told too, in one line naming the address and the reason.
    EXPECT_EQ(said, std::string(program_invocation_short_name) + ": cannot open https://example.org/: " +
                        std::string(error) + "\n");
    bps_free(error);
}

TEST_F(DesktopInvoke, HandsTheAddressToTheOpenerAndReportsItsFailure)
{
    Opener(0);
    // The ? and & must reach the opener unchanged as a single argument.
    EXPECT_EQ(navigator_invoke("https://example.org/?a=b&c", nullptr), BPS_SUCCESS);
    bool found = false;
    std::vector<uint8_t> opened = VornTest::ReadBytes(m_bin / "opened", &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(std::string(opened.begin(), opened.end()), "https://example.org/?a=b&c");

    // The failure is the one line the player is told, without the opener's own.
    Opener(3);
    char* error = nullptr;
    testing::internal::CaptureStderr();
    // A nonzero exit from the opener becomes a failure. Its own stderr line is not passed on, only
    // the fixed reason shown below.
    EXPECT_EQ(navigator_invoke("https://example.org/", &error), BPS_FAILURE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(program_invocation_short_name) +
                  ": cannot open https://example.org/: the desktop opener found no program to open it\n");
    EXPECT_NE(error, nullptr);
    bps_free(error);
}
