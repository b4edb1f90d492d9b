/*
 * Serves the X11 CLIPBOARD selection for the program through a connection and thread of its own.
 * Read and Write, called from any thread, queue a promise or a text under mutex_ and wake the
 * thread through a pipe. The thread's Run loop takes those requests, handles X events and expires
 * stalled transfers. Reading asks the current owner for UTF8_STRING, falls back to STRING, follows
 * incremental transfers and converts UTF-8 to Latin-1; writing takes ownership and answers other
 * clients' requests, sending large texts in pieces.
 */
#include "platform/desktop/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/desktop/latin1.h"

namespace platform::desktop {
namespace {

using Clock = std::chrono::steady_clock;
// How long an owner may take per step before we give up on it.
constexpr auto kOwnerTimeout = std::chrono::milliseconds(1500);
// How long a reader of our text may leave an incremental transfer standing.
constexpr auto kReaderTimeout = std::chrono::seconds(5);

// Set once the connection is open, so that OnXError can tell its errors apart from those of other
// connections.
Display* gDisplay = nullptr;  // the clipboard's own connection
int (*gPreviousErrorHandler)(Display*, XErrorEvent*) = nullptr;

// Errors on our connection (a reader that vanished, a refused property) are dropped; the rest go
// to whoever handled them before.
int OnXError(Display* display, XErrorEvent* event) {
    if (display == gDisplay)
        return 0;
    return gPreviousErrorHandler ? gPreviousErrorHandler(display, event) : 0;
}

class Clipboard {
  public:
    static Clipboard& Instance() {
        // Created on first use and never destroyed, so the detached thread never sees it torn
        // down.
        static Clipboard* clipboard = new Clipboard;  // lives until the process ends
        return *clipboard;
    }

    std::string Read() {
        std::future<std::string> answer;
        {
            std::lock_guard lock(mutex_);
            // A clipboard that could not start answers reads with empty text at once.
            if (!Start())
                return {};
            reads_.emplace_back();
            answer = reads_.back().get_future();
        }
        Wake();
        // Gives up after 30 seconds with empty text; the promise stays queued and is answered
        // later by the thread.
        if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return {};
        return answer.get();
    }

    void Write(const std::string& text) {
        {
            std::lock_guard lock(mutex_);
            if (!Start())
                return;
            writes_.push_back(text);
        }
        Wake();
    }

  private:
    struct Outgoing {  // an incremental transfer of our text to one reader
        Window requestor;
        Atom property;
        Atom type;
        std::string data;
        std::size_t sent = 0;
        Clock::time_point deadline;
    };

    // Called with mutex_ held.
    bool Start() {
        // Only the first call tries to open; after a failure, every later call returns false
        // without retrying.
        if (started_)
            return display_ != nullptr;
        started_ = true;
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        if (pipe(wakePipe_) != 0) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return false;
        }
        gDisplay = display_;
        gPreviousErrorHandler = XSetErrorHandler(OnXError);
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        // An unmapped 1x1 input-only window owns the selection and receives the replies;
        // PropertyChangeMask is needed for incremental reads into its property.
        window_ =
            XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, CopyFromParent,
                          InputOnly, CopyFromParent, CWEventMask, &attributes);
        clipboard_ = Intern("CLIPBOARD");
        utf8_ = Intern("UTF8_STRING");
        targets_ = Intern("TARGETS");
        textAtom_ = Intern("TEXT");
        incr_ = Intern("INCR");
        property_ = Intern("QC_CLIPBOARD_DATA");
        const long maxRequest =
            std::max(XExtendedMaxRequestSize(display_), XMaxRequestSize(display_));
        // The maximum request size is given in 4-byte units. Pieces keep 1024 bytes of headroom
        // and stay between 4 KiB and 256 KiB. Example: a limit of 65535 units gives 262140 - 1024
        // = 261116 bytes.
        chunk_ = static_cast<std::size_t>(std::clamp(maxRequest * 4 - 1024, 4096L, 256L * 1024));
        XFlush(display_);
        try {
            std::thread([this] { Run(); }).detach();
        } catch (const std::system_error&) {
            // No thread to serve the selection: the program goes on without a clipboard.
            XSetErrorHandler(gPreviousErrorHandler);
            XCloseDisplay(display_);
            display_ = nullptr;
            gDisplay = nullptr;
            close(wakePipe_[0]);
            close(wakePipe_[1]);
            wakePipe_[0] = wakePipe_[1] = -1;
            return false;
        }
        return true;
    }

    Atom Intern(const char* name) { return XInternAtom(display_, name, False); }

    void Wake() {
        const char byte = 1;
        if (wakePipe_[1] >= 0)
            (void)!write(wakePipe_[1], &byte, 1);
    }

    void Run() {
        for (;;) {
            // Each pass handles new requests, then all pending events, then timeouts, then a
            // flush, and then sleeps up to 50 ms until the server or the wake pipe has input.
            TakeRequests();
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                Handle(event);
            }
            CheckDeadlines();
            XFlush(display_);
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
            poll(fds, 2, 50);
            if (fds[1].revents & POLLIN) {
                // The pipe is drained so that the next poll blocks again; several wakes may
                // collapse into one read.
                char buffer[64];
                (void)!read(wakePipe_[0], buffer, sizeof buffer);
            }
        }
    }

    void TakeRequests() {
        std::deque<std::string> writes;
        {
            std::lock_guard lock(mutex_);
            writes.swap(writes_);
        }
        // Writes are applied in order, so only the last text taken in a pass stays owned; if
        // ownership was refused, the own text is cleared.
        for (auto& text : writes) {
            XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
            owned_ = XGetSelectionOwner(display_, clipboard_) == window_;
            ownText_ = owned_ ? std::move(text) : std::string();
        }
        // While a read from another owner is in progress, further reads wait; Finish calls this
        // again to start the next one.
        if (reading_)
            return;
        std::lock_guard lock(mutex_);
        while (!reads_.empty() && !reading_) {
            const Window owner = XGetSelectionOwner(display_, clipboard_);
            // Reads that need no round trip (no owner, or this window owning the clipboard) are
            // answered inside the loop; the first read that needs another owner stops the loop.
            if (owner == None) {
                Answer({});
            } else if (owner == window_ && owned_) {
                Answer(ownText_);
            } else {
                reading_ = true;
                Request(utf8_);
            }
        }
    }

    void Request(Atom target) {
        readTarget_ = target;
        incoming_.clear();
        incremental_ = false;
        // The old property is deleted first so that a stale value is not taken for the reply.
        XDeleteProperty(display_, window_, property_);
        XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
        readDeadline_ = Clock::now() + kOwnerTimeout;
    }

    // Called with mutex_ held, or from the thread while reading_ (reads_ is only popped here).
    void Answer(std::string text) {
        reads_.front().set_value(std::move(text));
        reads_.pop_front();
    }

    // Ends the current read, answers its promise under the mutex, then starts any reads queued in
    // the meantime.
    void Finish(std::string text) {
        reading_ = false;
        {
            std::lock_guard lock(mutex_);
            Answer(std::move(text));
        }
        TakeRequests();
    }

    std::string Converted(Atom type, std::string bytes) const {
        return type == utf8_ ? Utf8ToLatin1(bytes) : bytes;
    }

    // Reads and deletes our property; false when it is not there.
    bool TakeProperty(Atom& type, std::string& bytes) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bytes.clear();
        // Reads the whole property and deletes it in the same call (the True argument). With
        // format 32, Xlib returns each item as a long, hence the unit size.
        if (XGetWindowProperty(display_, window_, property_, 0, LONG_MAX / 4, True, AnyPropertyType,
                               &type, &format, &count, &after, &data) != Success)
            return false;
        if (data) {
            const std::size_t unit =
                format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
            bytes.assign(reinterpret_cast<const char*>(data), count * unit);
            XFree(data);
        }
        return type != None;
    }

    void Handle(const XEvent& event) {
        switch (event.type) {
            case SelectionNotify:
                OnSelectionNotify(event.xselection);
                break;
            case PropertyNotify:
                OnPropertyNotify(event.xproperty);
                break;
            case SelectionRequest:
                OnSelectionRequest(event.xselectionrequest);
                break;
            case SelectionClear:
                if (event.xselectionclear.selection == clipboard_) {
                    owned_ = false;
                    ownText_.clear();
                }
                break;
            default:
                break;
        }
    }

    void OnSelectionNotify(const XSelectionEvent& event) {
        // Only a reply to the read in progress on this window counts; during an incremental read,
        // pieces arrive as PropertyNotify instead.
        if (!reading_ || incremental_ || event.requestor != window_ ||
            event.selection != clipboard_)
            return;
        if (event.property == None) {
            // An owner that refuses UTF8_STRING is asked again for STRING; if it refuses that too,
            // the read ends empty.
            if (readTarget_ == utf8_)
                Request(XA_STRING);
            else
                Finish({});
            return;
        }
        Atom type = None;
        std::string bytes;
        if (!TakeProperty(type, bytes)) {
            Finish({});
        } else if (type == incr_) {
            // Deleting the property (done above) tells the owner to send the first piece.
            incremental_ = true;
            incomingType_ = None;
            readDeadline_ = Clock::now() + kOwnerTimeout;
        } else {
            Finish(Converted(type, std::move(bytes)));
        }
    }

    void OnPropertyNotify(const XPropertyEvent& event) {
        if (event.window == window_) {
            if (!reading_ || !incremental_ || event.atom != property_ ||
                event.state != PropertyNewValue)
                return;
            Atom type = None;
            std::string bytes;
            if (!TakeProperty(type, bytes))
                return;
            // An empty piece ends the transfer; the text is converted according to the type of the
            // last non-empty piece.
            if (bytes.empty()) {
                Finish(Converted(incomingType_, std::move(incoming_)));
                return;
            }
            incomingType_ = type;
            incoming_ += bytes;
            readDeadline_ = Clock::now() + kOwnerTimeout;
            return;
        }
        // Otherwise the event is on a reader's window: the reader's deletion of our property asks
        // for the next piece of the matching outgoing transfer.
        if (event.state != PropertyDelete)
            return;
        for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it) {
            if (it->requestor != event.window || it->property != event.atom)
                continue;
            SendPiece(*it);
            // sent exceeds the size only after the closing empty piece, and at that point the
            // transfer and its event selection are dropped.
            if (it->sent > it->data.size()) {
                XSelectInput(display_, it->requestor, NoEventMask);
                outgoing_.erase(it);
            }
            return;
        }
    }

    // The next piece of an incremental transfer; the empty piece after the last ends it.
    void SendPiece(Outgoing& transfer) {
        const std::size_t count =
            std::min(chunk_, transfer.data.size() - std::min(transfer.sent, transfer.data.size()));
        XChangeProperty(
            display_, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(transfer.data.data() + transfer.sent),
            static_cast<int>(count));
        // Counting the empty piece as one byte marks it as sent. Example: 10 bytes with a 4-byte
        // chunk go out as 4, 4 and 2 bytes and then an empty piece, leaving sent at 11.
        transfer.sent += count == 0 ? 1 : count;
        transfer.deadline = Clock::now() + kReaderTimeout;
    }

    void OnSelectionRequest(const XSelectionRequestEvent& request) {
        XSelectionEvent notify{};
        notify.type = SelectionNotify;
        notify.display = request.display;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.time = request.time;
        // Old clients that give no property get the reply in the target's name, as the ICCCM
        // allows.
        const Atom property = request.property == None ? request.target : request.property;
        notify.property = property;
        // A request is refused, with property None in the reply, when this window no longer owns
        // the clipboard.
        if (!owned_ || request.selection != clipboard_) {
            notify.property = None;
        } else if (request.target == targets_) {
            // TARGETS lists the four forms this owner can supply.
            const Atom offered[] = {targets_, utf8_, textAtom_, XA_STRING};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 4);
        } else if (request.target == utf8_ || request.target == XA_STRING ||
                   request.target == textAtom_) {
            // TEXT is served as STRING; only a UTF8_STRING request gets the Latin-1 text converted
            // to UTF-8.
            const Atom type = request.target == utf8_ ? utf8_ : XA_STRING;
            std::string data = type == utf8_ ? Latin1ToUtf8(ownText_) : ownText_;
            // Text longer than one chunk goes incrementally: the property gets INCR with the size,
            // the reader's window is watched for deletions, and the first piece follows the
            // reader's first delete.
            if (data.size() > chunk_) {
                const long size = static_cast<long>(data.size());
                XSelectInput(display_, request.requestor, PropertyChangeMask);
                XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                outgoing_.push_back({request.requestor, property, type, std::move(data), 0,
                                     Clock::now() + kReaderTimeout});
            } else {
                XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()),
                                static_cast<int>(data.size()));
            }
        } else {
            notify.property = None;
        }
        // The reply is sent in every case, refused or not, so the requester is not left waiting
        // for a SelectionNotify.
        XSendEvent(display_, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&notify));
    }

    void CheckDeadlines() {
        const auto now = Clock::now();
        // A read whose owner went silent past its deadline ends empty; outgoing transfers that a
        // reader left idle for 5 seconds are dropped and their windows are no longer watched.
        if (reading_ && now > readDeadline_)
            Finish({});
        outgoing_.remove_if([&](const Outgoing& transfer) {
            if (now <= transfer.deadline)
                return false;
            XSelectInput(display_, transfer.requestor, NoEventMask);
            return true;
        });
    }

    std::mutex mutex_;
    // Guarded by mutex_: the start state and the pending reads and writes; the pipe is set once,
    // in Start.
    bool started_ = false;
    std::deque<std::promise<std::string>> reads_;
    std::deque<std::string> writes_;
    int wakePipe_[2] = {-1, -1};

    // The rest belongs to the clipboard thread.
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = None, utf8_ = None, targets_ = None, textAtom_ = None, incr_ = None,
         property_ = None;
    std::size_t chunk_ = 4096;
    // Whether this window holds the clipboard, and the Latin-1 text it serves while it does;
    // SelectionClear resets both.
    bool owned_ = false;
    std::string ownText_;
    // reading_ marks a read from another owner in progress; incremental_ marks that the read
    // arrives in pieces, which are gathered in incoming_.
    bool reading_ = false;
    bool incremental_ = false;
    Atom readTarget_ = None;
    Atom incomingType_ = None;
    std::string incoming_;
    Clock::time_point readDeadline_;
    std::list<Outgoing> outgoing_;
};

}  // namespace

// Both entry points go through the single instance, which starts the connection on first use.
std::string ReadX11Clipboard() {
    return Clipboard::Instance().Read();
}

void WriteX11Clipboard(const std::string& text) {
    Clipboard::Instance().Write(text);
}

}  // namespace platform::desktop
