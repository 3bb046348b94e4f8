#include "MpvPlayer.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Application.h"
#include "EventCore.h"
#include "MpvLibrary.h"
#include "PcmSink.h"
#include "bps/mmrenderer.h"
#include "standin/audio.h"
#include "standin/standin.h"

namespace standin {
namespace {

// How long mpv may take to answer a value it is given; a player that does not answer has not
// taken it.
const std::chrono::seconds ANSWER_TIMEOUT(2);
// How long mpv may take to let go of its picture, and to shut down when the process ends, before
// it is left to itself: nothing waits on a player for ever.
const std::chrono::seconds RELEASE_TIMEOUT(10);
// How long mpv may take to open and probe a file: far longer than a busy machine takes (loads of
// over five seconds are seen there), so that only a player that is stuck (a file on a disk that
// does not answer) is given up.
const std::chrono::seconds LOAD_TIMEOUT(60);
// While a track plays, its context reports its state this often: a client that waits for any
// event of the renderer (a touch skipping a movie) hears from it soon.
const double STATUS_INTERVAL_SECONDS = 0.1;
// An answer not yet given, and none to come: the request never reached mpv, or mpv has gone
// (mpv's errors are negative).
const int ASKED = 1;
const int NOT_SENT = 2;
const int GONE = 3;

std::atomic<int> s_livePlayers{0};

struct Retired {
    std::mutex mutex;
    std::vector<std::shared_ptr<Player>> players;  // their threads are joined once done
};

Retired& GetRetired()
{
    static Retired* s_retired = new Retired;
    return *s_retired;
}

bool HungUp(int fd)
{
    pollfd poll_fd = {fd, POLLRDHUP, 0};
    return poll(&poll_fd, 1, 0) == 1 && (poll_fd.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

// How long a hang-up of the picture's connection must last to count as its loss: a connection
// that mpv closes itself (its output ends) is shut down a moment before it is closed.
const std::chrono::milliseconds HANG_UP_LASTS(150);
// How long the process's end after a give-up may take for the application's exit handlers
// (which wait for the players still shutting down for ten seconds at most).
const std::chrono::seconds END_TIMEOUT = RELEASE_TIMEOUT + std::chrono::seconds(2);
// How long the event thread's line may wait for stderr to take it.
const std::chrono::milliseconds SAY_WAIT(500);

// Threads that met the loss of their connection to the display in the platform's handler, which
// holds them there for good (VideoConnectionLost). Written from those threads, read by the
// players' event threads; a few are kept, more than the process ever meets.
std::atomic<int> s_lostThreads[32];
std::atomic<unsigned> s_lostCount{0};

bool LostItsConnection(int thread)
{
    const unsigned count = std::min<unsigned>(s_lostCount.load(), 32);
    for (unsigned i = 0; i < count; ++i)
        if (s_lostThreads[i].load() == thread)
            return true;
    return false;
}

// A small file of /proc as text; false when it cannot be read.
bool ReadText(const std::string& path, char* text, size_t size)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = read(fd, text, size - 1);
    close(fd);
    text[got > 0 ? got : 0] = '\0';
    return got > 0;
}

// The threads bearing the name of mpv's output thread (threads it starts inherit the name).
std::set<int> OutputThreads()
{
    std::set<int> threads;
    DIR* tasks = opendir("/proc/self/task");
    for (dirent* task; tasks && (task = readdir(tasks));) {
        char name[17];
        if (task->d_name[0] != '.' &&
            ReadText("/proc/self/task/" + std::string(task->d_name) + "/comm", name, sizeof name) &&
            std::strcmp(name, "mpv/vo\n") == 0)
            threads.insert(std::atoi(task->d_name));
    }
    if (tasks)
        closedir(tasks);
    return threads;
}

// The descriptors a thread waits on in the system call it is blocked in (its syscall file gives
// the call's number and arguments): those of a poll, or the one of a read or a write. None while
// it runs. The poll's array lies on that thread's stack, so it is copied by a call that fails
// instead of faulting should the thread have left the call meanwhile.
std::vector<int> WaitedDescriptors(int thread)
{
    std::vector<int> fds;
    char text[256];
    long number = -1;
    unsigned long long args[2] = {};
    if (!ReadText("/proc/self/task/" + std::to_string(thread) + "/syscall", text, sizeof text) ||
        std::sscanf(text, "%ld %llx %llx", &number, &args[0], &args[1]) != 3)
        return fds;
    bool polls = number == SYS_ppoll;
#ifdef SYS_poll
    polls = polls || number == SYS_poll;
#endif
    if (polls) {
        pollfd waited[8];
        const size_t bytes = std::min<unsigned long long>(args[1], 8) * sizeof(pollfd);
        iovec local = {waited, bytes};
        iovec remote = {reinterpret_cast<void*>(static_cast<uintptr_t>(args[0])), bytes};
        if (bytes && process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(bytes))
            for (size_t i = 0; i < bytes / sizeof(pollfd); ++i)
                fds.push_back(waited[i].fd);
    } else if (number == SYS_read || number == SYS_readv || number == SYS_recvmsg ||
               number == SYS_recvfrom || number == SYS_write || number == SYS_writev ||
               number == SYS_sendmsg) {
        fds.push_back(static_cast<int>(args[0]));
    }
    return fds;
}

// Where the application's own display connection leads: the peer of every connection to the same
// server. False while it has none, or once the server has hung up on it: then the server has
// gone, which the application meets itself.
bool ServerAddress(sockaddr_storage& server, socklen_t& length)
{
    const int own = DisplaySocket();
    length = sizeof server;
    return own >= 0 && getpeername(own, reinterpret_cast<sockaddr*>(&server), &length) == 0 &&
           !HungUp(own);
}

// The inode of the socket fd when it is a connection to that server; 0 otherwise.
ino_t ServerSocket(int fd, const sockaddr_storage& server, socklen_t serverLength)
{
    struct stat info;
    sockaddr_storage peer;
    socklen_t length = sizeof peer;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode) ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || length != serverLength ||
        std::memcmp(&peer, &server, length) != 0)
        return 0;
    return info.st_ino;
}

// The process's connections to that server: their sockets' inodes, each with its descriptor.
std::map<ino_t, int> ServerSockets(const sockaddr_storage& server, socklen_t serverLength)
{
    std::map<ino_t, int> sockets;
    DIR* fds = opendir("/proc/self/fd");
    for (dirent* entry; fds && (entry = readdir(fds));) {
        const int fd = entry->d_name[0] == '.' ? -1 : std::atoi(entry->d_name);
        if (fd != dirfd(fds))
            if (const ino_t socket = ServerSocket(fd, server, serverLength))
                sockets.emplace(socket, fd);
    }
    if (fds)
        closedir(fds);
    return sockets;
}

// Learns the picture's connection from the output thread (one started since the player was made)
// while it waits between frames on it, or as the one connection to the server made since the
// player was once that thread is there: a thread held where it is not seen waiting (busy drawing,
// or stopped in a driver) has made its connection all the same. True when that thread met the
// loss of its connection in the platform's handler.
bool FindPicture(Player& player, const sockaddr_storage& server, socklen_t length)
{
    PictureConnection& picture = player.picture;
    int output = 0;
    for (int thread : OutputThreads()) {
        if (player.outputThreadsBefore.count(thread))
            continue;
        output = thread;
        if (LostItsConnection(thread)) {
            picture.thread = thread;
            return true;
        }
        for (int fd : WaitedDescriptors(thread))
            if (const ino_t socket = ServerSocket(fd, server, length)) {
                picture.thread = thread;
                picture.fd = fd;
                picture.socket = socket;
                return false;
            }
    }
    if (!output)
        return false;
    std::map<ino_t, int> made = ServerSockets(server, length);
    for (ino_t socket : player.socketsBefore)
        made.erase(socket);
    if (made.size() == 1) {
        picture.thread = output;
        picture.socket = made.begin()->first;
        picture.fd = made.begin()->second;
    }
    return false;
}

// Whether the player's own connection to the display has been lost (its output thread and socket
// found by FindPicture). Lost: that thread met the loss in the platform's handler, or the server
// hung up on that socket and it stayed open (mpv did not close it) for a while. mpv's output
// thread may never call Xlib again once that happens (the GL driver can spin on the dead
// connection), so the socket is asked, not Xlib. On the event thread.
bool PictureLost(Player& player)
{
    PictureConnection& picture = player.picture;
    if (picture.thread && LostItsConnection(picture.thread))
        return true;
    sockaddr_storage server;
    socklen_t length;
    if (!ServerAddress(server, length))
        return false;
    if (picture.socket) {
        struct stat info;
        const auto now = std::chrono::steady_clock::now();
        if (fstat(picture.fd, &info) != 0 || info.st_ino != picture.socket) {
            picture = PictureConnection{};  // mpv closed it: its output has ended
        } else if (!HungUp(picture.fd)) {
            picture.hungUp = false;
        } else if (!picture.hungUp) {
            picture.hungUp = true;
            picture.hungUpSince = now;
        } else {
            return now - picture.hungUpSince >= HANG_UP_LASTS;
        }
        return false;
    }
    return FindPicture(player, server, length);
}

// The file is no longer held: a first load has failed, or a track that played has ended. Under the
// player's lock.
void EndTrack(Player& player)
{
    player.loaded = false;
    if (player.load == Player::Load::PENDING) {
        player.load = Player::Load::FAILED;
        player.changed.notify_all();
    } else if (player.playing) {
        player.playing = false;
        player.ended = true;
        PushMediaStateForContext(player.context, MMR_STATE_STOPPED);
    }
}

// Flushes stdout and stderr, unless a thread holds one for longer than a moment: a thread that
// can go no further (a player's, given up) may hold it for good.
void FlushOwnOutput()
{
    for (FILE* stream : {stdout, stderr}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        bool locked;
        while (!(locked = ftrylockfile(stream) == 0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (locked) {
            fflush_unlocked(stream);
            funlockfile(stream);
        }
    }
}

std::atomic<bool> s_gaveUp{false};

// A player given up leaves threads that never finish (held in the display's error handler, or
// spinning in the driver): the process's end then runs the exit handlers registered since the
// process began (the application's, and those of the libraries loaded since), but not the
// libraries' destructors, which could wait for those threads or tear their code down under them.
// Registered before anything else of the program's, this runs after all those handlers; it ends
// the process in their stead, after flushing the program's own output.
void EndBeforeLibraryDestructors(int status, void*)
{
    if (!s_gaveUp)
        return;
    FlushOwnOutput();
    _exit(status);
}

__attribute__((constructor(101))) void RegisterEndBeforeLibraryDestructors()
{
    on_exit(EndBeforeLibraryDestructors, nullptr);
}

// The output threads of the players given up, by thread id (0: a free place).
std::atomic<int> s_givenUpOutputs[4];
std::atomic<int> s_parked{0};
// Not one that mpv, SDL or the platform's own signal handling uses.
const int PARK_SIGNAL = SIGRTMAX - 2;

void Park(int)
{
    s_parked.fetch_add(1);
    for (;;)
        pause();
}

// A given-up player's output thread may still be at work in the driver at the process's end
// (under load, compiling a shader in the driver's compiler), and the exit handlers of the
// libraries loaded since the start, that compiler's among them, would tear down what it is using
// under it. It is parked first, in a handler that never returns, for as long as it takes to come
// there (a moment). It cannot hold a lock the end needs: its lines are said without stdio's
// lock, and the end's flush waits only a moment for one.
void ParkGivenUpOutputs()
{
    struct sigaction action = {};
    action.sa_handler = Park;
    sigfillset(&action.sa_mask);
    sigaction(PARK_SIGNAL, &action, nullptr);
    int sent = 0;
    for (std::atomic<int>& output : s_givenUpOutputs) {
        const int thread = output.exchange(0);
        if (thread != 0 && syscall(SYS_tgkill, getpid(), thread, PARK_SIGNAL) == 0)
            ++sent;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (s_parked.load() < sent && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Registered at the first give-up, this runs first at the process's end: the handlers after it
// are given a while, and the process ends when they take longer (one could wait on a thread of
// the player given up).
void BoundTheEnd(int status, void*)
{
    ParkGivenUpOutputs();
    std::thread([status] {
        std::this_thread::sleep_for(END_TIMEOUT);
        FlushOwnOutput();
        _exit(status);
    }).detach();
}

// Leaves a player that cannot go on to itself: its track ends, it answers nothing more and is
// never destroyed (mpv would wait for its stuck thread). It is asked to pause, in case mpv could
// still play sound. Its output thread, which may spin on its dead connection, is left only the
// machine's idle time: it is not stopped while the program runs, as it may hold a lock that others
// need; at the process's end it is parked (ParkGivenUpOutputs). Under the
// player's lock; the caller says why once it has let go of the lock (true: given up now).
bool GiveUp(Player& player, const char* why)
{
    if (player.gone)
        return false;
    if (!s_gaveUp.exchange(true))
        on_exit(BoundTheEnd, nullptr);
    player.why = why;
    player.gone = player.givenUp = true;
    player.changed.notify_all();
    SetPropertyAsync(player, "pause", "yes");
    EndTrack(player);
    const sched_param idle = {};
    if (player.picture.thread) {
        sched_setscheduler(player.picture.thread, SCHED_IDLE, &idle);
        for (std::atomic<int>& output : s_givenUpOutputs) {
            int free = 0;
            if (output.compare_exchange_strong(free, player.picture.thread))
                break;
        }
    }
    return true;
}

// One of mpv's events; under the player's lock.
void HandleEvent(Player& player, const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        auto answer = player.answers.find(event.reply_userdata);
        if (answer != player.answers.end()) {
            answer->second = event.error;
            player.changed.notify_all();
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        player.loaded = true;
        if (player.load == Player::Load::PENDING) {
            player.load = Player::Load::LOADED;
            player.changed.notify_all();
        }
        break;
    case MPV_EVENT_SHUTDOWN:
        player.gone = true;
        player.why = "the player shut down";
        player.changed.notify_all();
        [[fallthrough]];
    case MPV_EVENT_END_FILE: {
        auto end = static_cast<mpv_event_end_file*>(event.data);
        // A playlist would go on to open what it names: a track is a media file itself.
        if (end && end->reason == MPV_END_FILE_REASON_REDIRECT) {
            CommandAsync(player, {"stop"});
            player.why = "it is a playlist, not a media file";
        } else if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
            player.why = Mpv().error_string(end->error);
        }
        EndTrack(player);
        break;
    }
    default:
        break;
    }
}

void RunEvents(Player* player)
{
    const MpvCalls& mpv = Mpv();
    auto lastStatus = std::chrono::steady_clock::now();
    for (;;) {
        {
            // mpv has gone on its own, or was given up; nothing more will come.
            std::unique_lock<std::mutex> lock(player->mutex);
            if (player->gone) {
                player->changed.wait(lock, [player] { return player->retired; });
                break;
            }
        }
        // A hang-up of the picture's connection is looked at again soon.
        mpv_event* event = mpv.wait_event(player->handle, player->picture.hungUp ? 0.05 : STATUS_INTERVAL_SECONDS);
        const char* gaveUp = nullptr;
        {
            std::unique_lock<std::mutex> lock(player->mutex);
            if (player->retired)
                break;
            const char* lost = "its picture lost its connection to the X display";
            if (player->draws && PictureLost(*player) && GiveUp(*player, lost))
                gaveUp = lost;
            if (!player->gone) {
                HandleEvent(*player, *event);
                const auto now = std::chrono::steady_clock::now();
                if (player->playing && !player->paused &&
                    now - lastStatus >= std::chrono::duration<double>(STATUS_INTERVAL_SECONDS)) {
                    lastStatus = now;
                    PushMediaStateForContext(player->context, MMR_STATE_PLAYING);
                }
            }
        }
        // Said with no lock held, and for a moment at most: the process's end waits for this
        // thread, and a stderr that nobody reads must not keep it.
        if (gaveUp)
            SayWithin(SAY_WAIT, "the movie stops: %s", gaveUp);
    }
    // A player given up is left to its threads, which wait for ever (its handle is not freed).
    if (!player->givenUp)
        mpv.terminate_destroy(player->handle);
    --s_livePlayers;
    player->done = true;
}

// Players still shutting down when the process ends are waited for a while, so that mpv is not
// torn down under them.
struct ExitReaper {
    ~ExitReaper() { Reap(true); }
};

bool SetOption(mpv_handle* handle, const char* name, const std::string& value)
{
    return Mpv().set_option_string(handle, name, value.c_str()) >= 0;
}

// Whether the machine has a sound device, as the mixer's output found: a machine without one is
// told so in that output's one line, instead of mpv trying every sound system it knows, each
// reporting on stderr what it did not find. The kind of the output the process opened last
// answers; only before any was opened is a device opened (and closed) to ask.
bool SoundDeviceAvailable()
{
    const standin_audio_sink opened = standin_audio_last_sink();
    if (opened != STANDIN_AUDIO_SINK_NONE)
        return opened == STANDIN_AUDIO_SINK_SDL;
    static const bool s_probed = MakeSdlSink(PcmFormat{})->Kind() == STANDIN_AUDIO_SINK_SDL;
    return s_probed;
}

}  // namespace

namespace {

std::set<ino_t> ServerSocketsNow()
{
    std::set<ino_t> sockets;
    sockaddr_storage server;
    socklen_t length;
    if (ServerAddress(server, length))
        for (const auto& socket : ServerSockets(server, length))
            sockets.insert(socket.first);
    return sockets;
}

}  // namespace

Player::Player(mpv_handle* h, const std::string& name, const std::string& file, bool drawing)
    : handle(h), context(name), path(file), draws(drawing),
      outputThreadsBefore(drawing ? OutputThreads() : std::set<int>()),
      socketsBefore(drawing ? ServerSocketsNow() : std::set<ino_t>())
{
    ++s_livePlayers;
}

void VideoConnectionLost()
{
    const unsigned slot = s_lostCount.fetch_add(1);
    if (slot < 32)
        s_lostThreads[slot] = static_cast<int>(syscall(SYS_gettid));
}

std::shared_ptr<Player> StartPlayer(const PlayerSetup& setup, const std::string& path)
{
    if (!LoadMpv())
        return nullptr;
    const MpvCalls& mpv = Mpv();
    mpv_handle* handle = mpv.create();
    if (!handle)
        return nullptr;
    // The renderer plays what it is given and nothing else: no configuration files, scripts,
    // key bindings, on-screen controls or side files, and no files a track refers to. Clicks and
    // keys on the picture go to the application's window underneath it.
    static const char* const QUIET[][2] = {
        {"config", "no"},           {"terminal", "no"},          {"idle", "yes"},
        {"load-scripts", "no"},     {"ytdl", "no"},              {"osc", "no"},
        {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"input-cursor", "no"},
        {"cursor-autohide", "no"},  {"sub-auto", "no"},          {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},   {"access-references", "no"}, {"ordered-chapters", "no"},
        {"load-unsafe-playlists", "no"}, {"resume-playback", "no"}, {"force-window", "no"},
    };
    for (const auto& option : QUIET)
        SetOption(handle, option[0], option[1]);

    const bool headless = standin_get_backend() == STANDIN_BACKEND_HEADLESS;
    const bool draws = setup.video && setup.videoWindow != 0;
    bool ok = SetOption(handle, "pause", "yes");
    // Without an output a track still plays its length (nothing to show or hear): mpv ends a
    // file at once when it has no track to play.
    if (!draws)
        ok = ok && SetOption(handle, "vo", "null");
    else {
        // The window is an X11 one (on Wayland desktops through XWayland): mpv must draw through
        // X11 too, or it would open a window of its own. Where GL is only a software renderer,
        // mpv's plain X11 output draws for less.
        SetOption(handle, "gpu-context", "x11egl");
        ok = ok && SetOption(handle, "wid", std::to_string(setup.videoWindow)) &&
             SetOption(handle, "vo", "gpu,x11");
    }
    if (!setup.audio || headless || !SoundDeviceAvailable())
        ok = ok && SetOption(handle, "ao", "null");
    else
        // As the mixer does: a machine without a sound card plays on, silently.
        ok = ok && SetOption(handle, "audio-fallback-to-null", "yes");
    if (!setup.volume.empty())
        ok = ok && SetOption(handle, "volume", setup.volume);
    if (setup.speed > 0)
        ok = ok && SetOption(handle, "speed", SpeedFactor(setup.speed));
    if (!ok || mpv.initialize(handle) < 0) {
        mpv.terminate_destroy(handle);
        return nullptr;
    }

    auto player = std::make_shared<Player>(handle, setup.context, path, draws);
    player->thread = std::thread(RunEvents, player.get());
    if (!CommandAsync(*player, {"loadfile", path.c_str()})) {
        std::lock_guard<std::mutex> lock(player->mutex);
        player->load = Player::Load::FAILED;
    }
    return player;
}

bool WaitForLoad(Player& player, std::string& why)
{
    std::unique_lock<std::mutex> lock(player.mutex);
    if (!player.changed.wait_for(lock, LOAD_TIMEOUT, [&player] { return player.load != Player::Load::PENDING; }))
        why = "the player has not opened it after a minute";
    else if (player.load == Player::Load::FAILED)
        why = player.why.empty() ? "the player cannot open it" : player.why;
    return player.load == Player::Load::LOADED;
}

void Retire(std::shared_ptr<Player> player)
{
    static ExitReaper s_exitReaper;
    if (!player)
        return;
    {
        // Woken under the lock: the event thread destroys the handle once it sees the player
        // retired, which it can only see after this.
        std::lock_guard<std::mutex> lock(player->mutex);
        player->retired = true;
        player->playing = false;
        player->changed.notify_all();
        Mpv().wakeup(player->handle);
    }
    Retired& retired = GetRetired();
    std::lock_guard<std::mutex> lock(retired.mutex);
    retired.players.push_back(std::move(player));
}

void Reap(bool all)
{
    std::vector<std::shared_ptr<Player>> finished;
    {
        Retired& retired = GetRetired();
        std::lock_guard<std::mutex> lock(retired.mutex);
        for (auto it = retired.players.begin(); it != retired.players.end();) {
            if (all || (*it)->done) {
                finished.push_back(*it);
                it = retired.players.erase(it);
            } else {
                ++it;
            }
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + RELEASE_TIMEOUT;
    for (auto& player : finished) {
        while (!player->done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (player->done && player->thread.joinable()) {
            player->thread.join();
        } else if (player->thread.joinable()) {
            // Still in mpv's shutdown: left to it, with the player it uses, to the process's end.
            static auto* s_left = new std::vector<std::shared_ptr<Player>>;
            player->thread.detach();
            s_left->push_back(player);
        }
    }
}

int LivePlayers()
{
    return s_livePlayers.load();
}

bool SetPropertyAsync(Player& player, const char* name, const std::string& value)
{
    const char* text = value.c_str();
    return Mpv().set_property_async(player.handle, 0, name, MPV_FORMAT_STRING, &text) >= 0;
}

bool CommandAsync(Player& player, std::initializer_list<const char*> words)
{
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    return Mpv().command_async(player.handle, 0, args.data()) >= 0;
}

namespace {

// Hands a property to mpv and waits for its answer for as long as given, or until mpv has gone:
// mpv's answer (0 or an error), ASKED when none came in time, NOT_SENT when mpv did not take the
// request (error: its reason), GONE when mpv had gone or went meanwhile.
int Ask(Player& player, const char* name, const std::string& value, std::chrono::seconds wait,
        int& error)
{
    uint64_t question;
    {
        std::lock_guard<std::mutex> lock(player.mutex);
        if (player.gone)
            return GONE;
        question = player.nextQuestion++;
        player.answers[question] = ASKED;
    }
    const char* text = value.c_str();
    error = Mpv().set_property_async(player.handle, question, name, MPV_FORMAT_STRING, &text);
    std::unique_lock<std::mutex> lock(player.mutex);
    const auto answered = [&player, question] {
        return player.answers[question] != ASKED || player.gone || player.retired;
    };
    if (error >= 0)
        player.changed.wait_for(lock, wait, answered);
    int answer = error < 0 ? NOT_SENT : player.answers[question];
    if (answer == ASKED && player.gone)
        answer = GONE;
    player.answers.erase(question);
    return answer;
}

}  // namespace

Outcome SetPropertyNow(Player& player, const char* name, const std::string& value, std::string& why)
{
    // An answer comes once mpv has carried the change out; a player that has gone, or is given up
    // meanwhile (its output thread stopped for good, which mpv would wait for), lets the caller go
    // on, and so does one that takes too long: it could be stuck the same way, or only slow, and
    // is then paused and left to finish in the background (its event thread shuts it down once it
    // is retired).
    int error = 0;
    const int answer = Ask(player, name, value, RELEASE_TIMEOUT, error);
    if (answer == NOT_SENT || answer < 0)
        why = Mpv().error_string(answer == NOT_SENT ? error : answer);
    if (answer == ASKED)
        SetPropertyAsync(player, "pause", "yes");
    return answer == 0      ? Outcome::DONE
           : answer == GONE ? Outcome::GONE
           : answer == ASKED ? Outcome::TIMED_OUT
           : answer == NOT_SENT ? Outcome::NOT_SENT
                                : Outcome::REFUSED;
}

bool SetPropertyAnswered(Player& player, const char* name, const std::string& value)
{
    int error = 0;
    return Ask(player, name, value, ANSWER_TIMEOUT, error) == 0;
}

bool SetPaused(Player& player, bool paused, bool answered)
{
    {
        std::lock_guard<std::mutex> lock(player.mutex);
        player.paused = paused;
    }
    const char* value = paused ? "yes" : "no";
    return answered ? SetPropertyAnswered(player, "pause", value)
                    : SetPropertyAsync(player, "pause", value);
}

std::string SpeedFactor(int speed)
{
    std::string fraction = std::to_string(1000 + speed % 1000).substr(1);
    return std::to_string(speed / 1000) + "." + fraction;
}

}  // namespace standin
