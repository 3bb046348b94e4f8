/*
 * Exercises the standin library's headless event services: navigator, screen and media events
 * queued by the test come out of bps_get_event one per poll, and only for services whose events
 * were requested since the last bps_initialize. The fixture starts the services and makes those
 * requests in SetUp, and TearDown shuts them down and clears injected failures. Further tests
 * cover the stepped clock, failure injection on named calls, recorded invokes, and the watchdog
 * that watches the display connection and end signals.
 */
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "bps/bps.h"
#include "bps/mmrenderer.h"
#include "bps/navigator.h"
#include "screen/screen_events.h"
#include "standin/events.h"
#include "standin/standin.h"
#include "support/Sandbox.h"

namespace {

// Headless services started in a sandbox (so that starting them changes no directory), with
// navigator and screen events requested.
class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin_set_backend(STANDIN_BACKEND_HEADLESS);
        // Shutting down first means that requests and queued events left by an earlier test cannot
        // reach this one, whatever state it ended in.
        bps_shutdown();
        standin_clear_events();
        // Requests are refused while the services are down (see EventsBeforeStart), so
        // initialising must come before both requests.
        ASSERT_EQ(bps_initialize(), BPS_SUCCESS);
        ASSERT_EQ(navigator_request_events(0), BPS_SUCCESS);
        // The screen call reports success as 0, not as BPS_SUCCESS.
        ASSERT_EQ(screen_request_events(Context()), 0);
    }
    void TearDown() override
    {
        // Each failure count set in a test is reset to 0, so failures it did not use up cannot
        // fail calls in the next test.
        bps_shutdown();
        for (const char* call : {"navigator_request_events", "navigator_invoke", "bps_initialize"})
            standin_fail_call(call, 0);
    }

    // An arbitrary non-null handle; the tests only hand it back to screen_request_events and
    // screen_stop_events.
    static screen_context_t Context() { return reinterpret_cast<screen_context_t>(0x1); }

    static bps_event_t* Next()
    {
        // Preset to a non-null value so that a nullptr result proves the call wrote it; an empty
        // queue yields nullptr.
        bps_event_t* event = reinterpret_cast<bps_event_t*>(0x1);
        EXPECT_EQ(bps_get_event(&event, 0), BPS_SUCCESS);
        return event;
    }

    VornTest::Sandbox sandbox;
};

struct Touch {
    // Every field starts at -1, so a property the reads did not write still shows as -1.
    int type = -1;
    int position[2] = {-1, -1};
    int id = -1;
};

Touch ReadTouch(bps_event_t* event)
{
    Touch t;
    screen_event_t screen = screen_event_get_event(event);
    EXPECT_NE(screen, nullptr);
    EXPECT_EQ(screen_get_event_property_iv(screen, SCREEN_PROPERTY_TYPE, &t.type), 0);
    EXPECT_EQ(screen_get_event_property_iv(screen, SCREEN_PROPERTY_SOURCE_POSITION, t.position), 0);
    EXPECT_EQ(screen_get_event_property_iv(screen, SCREEN_PROPERTY_TOUCH_ID, &t.id), 0);
    return t;
}

} // namespace

TEST_F(Events, DeliveredInOrderWithTheirPayloads)
{
    standin_queue_navigator_event(NAVIGATOR_WINDOW_STATE, NAVIGATOR_WINDOW_THUMBNAIL);
    standin_queue_touch(SCREEN_EVENT_MTOUCH_TOUCH, 12, 34, 3);
    standin_queue_navigator_event(NAVIGATOR_ORIENTATION, 270);
    standin_queue_navigator_event(NAVIGATOR_EXIT, 0);

    // Events come out in the order they were queued, even across domains: navigator, screen,
    // navigator, navigator.
    bps_event_t* e = Next();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(bps_event_get_domain(e), navigator_get_domain());
    EXPECT_EQ(bps_event_get_code(e), unsigned(NAVIGATOR_WINDOW_STATE));
    EXPECT_EQ(navigator_event_get_window_state(e), NAVIGATOR_WINDOW_THUMBNAIL);

    e = Next();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(bps_event_get_domain(e), screen_get_domain());
    Touch t = ReadTouch(e);
    EXPECT_EQ(t.type, SCREEN_EVENT_MTOUCH_TOUCH);
    EXPECT_EQ(t.position[0], 12);
    EXPECT_EQ(t.position[1], 34);
    EXPECT_EQ(t.id, 3);
    // A navigator accessor on a screen event answers nothing useful rather than crashing.
    EXPECT_EQ(navigator_event_get_orientation_angle(e), BPS_FAILURE);

    e = Next();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(navigator_event_get_orientation_angle(e), 270);
    // The reverse also holds: a screen accessor on a navigator event gives nullptr.
    EXPECT_EQ(screen_event_get_event(e), nullptr);

    e = Next();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(bps_event_get_code(e), unsigned(NAVIGATOR_EXIT));
    // After the four queued events, a fifth poll finds the queue empty.
    EXPECT_EQ(Next(), nullptr);
}

TEST_F(Events, UnknownEventPropertyIsRefused)
{
    standin_queue_touch(SCREEN_EVENT_MTOUCH_MOVE, 1, 2, 0);
    bps_event_t* e = Next();
    ASSERT_NE(e, nullptr);
    // The value is preset to 77 and errno cleared, so the test can see that a refused read writes
    // neither the value nor a stale errno.
    int value = 77;
    errno = 0;
    EXPECT_EQ(screen_get_event_property_iv(screen_event_get_event(e), 9999, &value), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(screen_get_event_property_iv(nullptr, SCREEN_PROPERTY_TYPE, &value), -1);
}

TEST_F(Events, ServicesNobodyAskedForDeliverNothing)
{
    // Screen events are withdrawn and media events were never requested, so of the three queued
    // events only the navigator one is delivered.
    ASSERT_EQ(screen_stop_events(Context()), 0);
    standin_queue_touch(SCREEN_EVENT_MTOUCH_TOUCH, 1, 1, 0);
    standin_queue_media_event(MMR_STATE_STOPPED, nullptr);
    standin_queue_navigator_event(NAVIGATOR_WINDOW_ACTIVE, 0);
    bps_event_t* e = Next();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(bps_event_get_code(e), unsigned(NAVIGATOR_WINDOW_ACTIVE));
    EXPECT_EQ(Next(), nullptr);
    // Nothing is left pending either, so the unrequested events were dropped rather than held
    // back.
    EXPECT_EQ(standin_pending_events(), 0u);
}

TEST_F(Events, ShutdownDropsPendingEventsAndRequests)
{
    standin_queue_navigator_event(NAVIGATOR_EXIT, 0);
    bps_shutdown();
    bps_event_t* e = reinterpret_cast<bps_event_t*>(0x1);
    EXPECT_EQ(bps_get_event(&e, 0), BPS_FAILURE);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(navigator_request_events(0), BPS_FAILURE) << "services are down";

    ASSERT_EQ(bps_initialize(), BPS_SUCCESS);
    standin_queue_navigator_event(NAVIGATOR_EXIT, 0);
    // The navigator request made in SetUp did not survive the shutdown, so a new one is needed
    // before events flow again.
    EXPECT_EQ(Next(), nullptr) << "the old request ended with the services";
    ASSERT_EQ(navigator_request_events(0), BPS_SUCCESS);
    standin_queue_navigator_event(NAVIGATOR_EXIT, 0);
    EXPECT_NE(Next(), nullptr);
}

TEST_F(Events, OrientationCheckIsAnsweredOnlyForACheck)
{
    // -1 means no answer to an orientation check has been given yet.
    EXPECT_EQ(standin_orientation_response(), -1);
    standin_queue_navigator_event(NAVIGATOR_ORIENTATION, 90);
    standin_queue_navigator_event(NAVIGATOR_ORIENTATION_CHECK, 180);
    bps_event_t* change = Next();
    // Answering a plain orientation change is refused and records no answer.
    EXPECT_EQ(navigator_orientation_check_response(change, true), BPS_FAILURE);
    EXPECT_EQ(standin_orientation_response(), -1);
    bps_event_t* check = Next();
    EXPECT_EQ(navigator_event_get_orientation_angle(check), 180);
    // A check can be answered more than once; the last answer is recorded, 0 for false and 1 for
    // true.
    EXPECT_EQ(navigator_orientation_check_response(check, false), BPS_SUCCESS);
    EXPECT_EQ(standin_orientation_response(), 0);
    EXPECT_EQ(navigator_orientation_check_response(check, true), BPS_SUCCESS);
    EXPECT_EQ(standin_orientation_response(), 1);
}

TEST_F(Events, SteppedClockMovesOnlyAtTheEndOfADrain)
{
    // The step is in milliseconds and is added to the reported time when a drain ends.
    standin_clock_set_step(25);
    ASSERT_EQ(standin_clock_get_step(), 25);
    timeval before, during, after;
    standin_gettimeofday(&before);
    standin_queue_touch(SCREEN_EVENT_MTOUCH_TOUCH, 0, 0, 0);
    standin_queue_touch(SCREEN_EVENT_MTOUCH_RELEASE, 0, 0, 0);
    ASSERT_NE(Next(), nullptr);
    ASSERT_NE(Next(), nullptr);
    standin_gettimeofday(&during);
    EXPECT_EQ(during.tv_sec, before.tv_sec);
    EXPECT_EQ(during.tv_usec, before.tv_usec) << "events do not take time";
    // This empty poll ends the drain, moving the clock by one step: 25 ms, i.e. 25000 us after
    // before.
    EXPECT_EQ(Next(), nullptr);
    standin_gettimeofday(&after);
    long long us = (after.tv_sec - before.tv_sec) * 1000000LL + (after.tv_usec - before.tv_usec);
    EXPECT_EQ(us, 25000);

    // An explicit advance adds to the stepped time: 25 ms plus 1000 ms gives 1025000 us.
    standin_clock_advance(1000);
    standin_gettimeofday(&after);
    us = (after.tv_sec - before.tv_sec) * 1000000LL + (after.tv_usec - before.tv_usec);
    EXPECT_EQ(us, 1025000);
}

TEST_F(Events, RealClockWhenSteppingIsOff)
{
    // A step of 0 turns stepping off, so the reported time follows the real clock to within a
    // second.
    standin_clock_set_step(0);
    timeval real;
    gettimeofday(&real, nullptr);
    timeval reported;
    standin_gettimeofday(&reported);
    EXPECT_LE(reported.tv_sec - real.tv_sec, 1);
    EXPECT_GE(reported.tv_sec - real.tv_sec, 0);
    // SetUp and TearDown do not touch the step, so the test puts stepping back on itself.
    standin_clock_set_step(16);
}

TEST_F(Events, FailingCallsFailAsManyTimesAsAsked)
{
    // A call name the library does not know is refused with -1.
    EXPECT_EQ(standin_fail_call("no_such_call", 1), -1);
    // The count makes exactly the next two calls fail; the third succeeds again.
    ASSERT_EQ(standin_fail_call("navigator_request_events", 2), 0);
    EXPECT_EQ(navigator_request_events(0), BPS_FAILURE);
    EXPECT_EQ(navigator_request_events(0), BPS_FAILURE);
    EXPECT_EQ(navigator_request_events(0), BPS_SUCCESS);

    ASSERT_EQ(standin_fail_call("navigator_invoke", 1), 0);
    char* error = nullptr;
    // A failed invoke hands back a non-empty message, which the caller frees with bps_free.
    EXPECT_EQ(navigator_invoke("http://example.org/", &error), BPS_FAILURE);
    ASSERT_NE(error, nullptr);
    EXPECT_STRNE(error, "");
    bps_free(error);
}

TEST_F(Events, HeadlessInvokeRecordsTheAddressAndRefusesNonAddresses)
{
    // The headless backend opens nothing; it only records the address it was asked to invoke.
    EXPECT_EQ(navigator_invoke("http://example.org/a?b=c", nullptr), BPS_SUCCESS);
    EXPECT_STREQ(standin_last_invoke(), "http://example.org/a?b=c");

    char* error = nullptr;
    EXPECT_EQ(navigator_invoke(nullptr, &error), BPS_FAILURE);
    bps_free(error);
    EXPECT_EQ(navigator_invoke("", nullptr), BPS_FAILURE);
    // Never handed to an opener as one of its options.
    EXPECT_EQ(navigator_invoke("--help", nullptr), BPS_FAILURE);
    // None of the refused invokes replaced the address recorded by the one that succeeded.
    EXPECT_STREQ(standin_last_invoke(), "http://example.org/a?b=c");
}

TEST_F(Events, MediaEventsFollowTheirRequests)
{
    int a = 0, b = 0;
    // Two requests on the same context each get their own positive id, and a request with no
    // context name is refused with 0.
    int first = mmrenderer_request_events("ctx", 0, &a);
    int second = mmrenderer_request_events("ctx", 0, &b);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(mmrenderer_request_events(nullptr, 0, &a), 0);

    standin_queue_media_event(MMR_STATE_PLAYING, &a);
    standin_queue_media_event(MMR_STATE_STOPPED, &b);
    standin_queue_media_event(MMR_STATE_STOPPED, &a);
    // Withdrawing a request drops its undelivered events: they name a client that may be gone.
    EXPECT_EQ(mmrenderer_stop_events(first), BPS_SUCCESS);
    // An id can be withdrawn only once.
    EXPECT_EQ(mmrenderer_stop_events(first), BPS_FAILURE);

    // Only b's event is left: both of a's events were dropped when its request was withdrawn.
    bps_event_t* e = Next();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(bps_event_get_domain(e), mmrenderer_get_domain());
    EXPECT_EQ(mmrenderer_event_get_state(e), MMR_STATE_STOPPED);
    EXPECT_EQ(mmrenderer_event_get_userdata(e), &b);
    EXPECT_EQ(Next(), nullptr);

    EXPECT_EQ(mmrenderer_stop_events(second), BPS_SUCCESS);
    standin_queue_media_event(MMR_STATE_STOPPED, &b);
    // With both requests withdrawn, a queued media event reaches nobody.
    EXPECT_EQ(Next(), nullptr) << "no request left";
}

TEST(EventsBeforeStart, NothingIsDeliveredBeforeTheServicesStart)
{
    standin_set_backend(STANDIN_BACKEND_HEADLESS);
    // The test runs outside the fixture, so shutting down guarantees the services are not running.
    bps_shutdown();
    bps_event_t* e = reinterpret_cast<bps_event_t*>(0x1);
    EXPECT_EQ(bps_get_event(&e, 0), BPS_FAILURE);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(bps_get_event(nullptr, 0), BPS_FAILURE);
    EXPECT_EQ(navigator_request_events(0), BPS_FAILURE);
    EXPECT_EQ(screen_request_events(reinterpret_cast<screen_context_t>(0x1)), -1);
    // A media request is refused with 0 here, as elsewhere.
    EXPECT_EQ(mmrenderer_request_events("ctx", 0, nullptr), 0);
}

TEST_F(Events, SteppedRunsNeverWaitInTheBackground)
{
    standin_queue_navigator_event(NAVIGATOR_WINDOW_INACTIVE, 0);
    ASSERT_NE(Next(), nullptr);
    timeval before, after;
    gettimeofday(&before, nullptr);
    // In stepped mode an empty poll returns at once; twenty of them finishing within 100 ms shows
    // that no poll sleeps.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Next(), nullptr);
    gettimeofday(&after, nullptr);
    long long us = (after.tv_sec - before.tv_sec) * 1000000LL + (after.tv_usec - before.tv_usec);
    EXPECT_LT(us, 100000) << "twenty empty polls";
}

// A write whose reader has gone (an X server killed under the application) fails with EPIPE for
// its writer to report, instead of ending the process in silence.
TEST_F(Events, AWriteWhoseReaderHasGoneFailsInsteadOfEndingTheProcess)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // With the read end closed, the write has no reader; the test passes only if the resulting
    // SIGPIPE does not end the process.
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
}

// The display's connection, watched as the desktop backend watches its X connection, is lost only
// when the server hangs up on it: a connection its owner stops watching and then closes itself
// (XCloseDisplay shuts it down) is not, even when the watchdog, held meanwhile, meets the change
// and the hang-up in one wake-up; and a new connection watched ends the watch of a lost one.
TEST(Watchdog, OnlyAHangUpOnTheWatchedConnectionIsTheDisplaysLoss)
{
    int first[2], second[2], third[2];
    for (int* ends : {first, second, third})
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // Holding the watchdog returns 1 once it has seen a loss or an end request, 0 otherwise;
    // holding with 0 releases it.
    standin_watch_display_connection(first[0]);
    ASSERT_EQ(standin_hold_watchdog(1), 0);
    // Watching stops before the owner shuts the connection down, and the watchdog, still held,
    // sees both changes in one wake-up.
    standin_watch_display_connection(-1);
    shutdown(first[0], SHUT_RDWR);
    standin_hold_watchdog(0);
    standin_watch_display_connection(second[0]);
    EXPECT_EQ(standin_hold_watchdog(1), 0) << "a connection closed by its owner taken for a loss";
    standin_hold_watchdog(0);

    // Closing the far end is the server's hang-up on the watched connection, which does count as
    // the loss.
    close(second[1]);
    EXPECT_EQ(standin_hold_watchdog(1), 1) << "the server's hang-up not taken for a loss";
    standin_hold_watchdog(0);
    // Watching a new connection clears the loss recorded for the old one.
    standin_watch_display_connection(third[0]);
    EXPECT_EQ(standin_hold_watchdog(1), 0) << "a new connection left the lost one's ending standing";
    standin_watch_display_connection(-1);
    standin_hold_watchdog(0);
    // second[1] is left out because it was already closed above.
    for (int fd : {first[0], first[1], second[0], third[0], third[1]})
        close(fd);
}

// The services started again after a run ended by a signal are not ended for the old request (the
// watchdog, held throughout, looks only when asked).
TEST_F(Events, ARunEndedByASignalLeavesNoEndingToTheNext)
{
    ASSERT_EQ(standin_hold_watchdog(1), 0);
    // SIGTERM is raised while the watchdog is held, so it is only seen when the hold is asked for
    // again.
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(standin_hold_watchdog(1), 1) << "the request to end not seen";
    bps_shutdown();
    ASSERT_EQ(bps_initialize(), BPS_SUCCESS);
    // Restarting the services clears the end request the signal left behind.
    EXPECT_EQ(standin_hold_watchdog(1), 0) << "ended for the last run's signal";
    standin_hold_watchdog(0);
}

// A second, different request to end while the first one's grace runs: the end names the first,
// in its line and its status (the watchdog held until both have come).
TEST_F(Events, TheEndNamesTheRequestWhoseGraceRan)
{
    // The threadsafe style runs the death test in a freshly started copy of the test binary, which
    // suits a process that already has threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child receives SIGTERM, then SIGINT, while the watchdog is held, then waits; alarm
    // bounds the child to 150 s. The expected status is 128 + SIGTERM, i.e. 143, and the message
    // names the first signal and its 3 s grace.
    EXPECT_EXIT(
        {
            alarm(150);
            standin_hold_watchdog(1);
            raise(SIGTERM);
            standin_hold_watchdog(1);
            raise(SIGINT);
            standin_hold_watchdog(0);
            for (;;)
                pause();
        },
        testing::ExitedWithCode(128 + SIGTERM), "did not end within 3 s of SIGTERM; ending at once");
}
