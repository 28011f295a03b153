#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

namespace durnak::server {

namespace auth {
struct Identity;
}

// What a client named when it registered its callback.
struct Subscription {
    std::string channel;
    std::string managerId;
    std::string callback;
    // Who signed in on the connection (0 when no one): notices meant for one customer or
    // user reach only their connections.
    std::int32_t carino = 0;
    std::int32_t userId = 0;
    // The session the channel was opened in; checked again before every delivery.
    std::shared_ptr<auth::Identity> identity{};
};

// A registered push connection. deliver() may be called from any thread and must not block.
class PushSink {
public:
    virtual ~PushSink() = default;
    virtual void deliver(std::string frame) = 0;
    // Sends `text` as an error and closes; called when the channel's session has ended.
    virtual void end(std::string text) = 0;
};

// The registered push connections. notifyAll() is the one entry point for server code
// that wants clients to refresh (domain methods, the admin tool's relay, tests).
class PushHub {
public:
    // Whether a session still stands (it may have ended elsewhere: sign-out, password
    // reset, account switched off); may throw when that cannot be told now.
    using SessionCheck = std::function<bool(auth::Identity&)>;

    // Without a check, channels need no session (a server without sign-in).
    explicit PushHub(SessionCheck stillOpen = {}) : stillOpen_(std::move(stillOpen)) {}

    void subscribe(const std::shared_ptr<PushSink>& sink, Subscription subscription);
    void unsubscribe(const PushSink* sink);

    // Sends {"op":"notify","channel","callback","payload"} to every subscriber; returns how
    // many it was queued for. Does not wait for delivery or for the clients' answers.
    std::size_t notifyAll(const boost::json::value& payload);
    // The same for the subscribers signed in as a user of customer `carino` or as `userId`.
    std::size_t notifySignedIn(std::int32_t carino, std::int32_t userId, const boost::json::value& payload);
    std::size_t subscriberCount() const;
    // Closes the channels whose session has ended; answers how many. Run now and then, so
    // that such a channel is closed even while nothing is sent.
    std::size_t closeEnded();
    // The customers and users signed in on the subscribers.
    void listSignedIn(std::vector<std::int32_t>& carinos, std::vector<std::int32_t>& userIds) const;

private:
    enum class Standing { Stands, Ended, Unknown };
    Standing standing(const Subscription& subscription) const;
    std::size_t notify(const std::function<bool(const Subscription&)>& reaches, const boost::json::value& payload);

    struct Entry {
        std::weak_ptr<PushSink> sink;
        const PushSink* key;
        Subscription subscription;
    };
    SessionCheck stillOpen_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace durnak::server
