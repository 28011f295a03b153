#include "net/push_hub.hpp"

#include <algorithm>
#include <map>

#include <boost/json/object.hpp>

#include "auth/authenticator.hpp"
#include "durnak/protocol/envelope.hpp"

namespace durnak::server {

namespace json = boost::json;
namespace op = protocol::op;

void PushHub::subscribe(const std::shared_ptr<PushSink>& sink, Subscription subscription)
{
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
        if (entry.key == sink.get()) {
            entry.subscription = std::move(subscription);  // registering again renames the callback
            return;
        }
    }
    entries_.push_back({sink, sink.get(), std::move(subscription)});
}

void PushHub::unsubscribe(const PushSink* sink)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.key == sink; });
}

std::size_t PushHub::notifyAll(const json::value& payload)
{
    return notify([](const Subscription&) { return true; }, payload);
}

std::size_t PushHub::notifySignedIn(std::int32_t carino, std::int32_t userId, const json::value& payload)
{
    return notify(
        [&](const Subscription& s) { return (carino != 0 && s.carino == carino) || (userId != 0 && s.userId == userId); },
        payload);
}

PushHub::Standing PushHub::standing(const Subscription& subscription) const
{
    if (!stillOpen_) return Standing::Stands;
    if (!subscription.identity || subscription.identity->ended) return Standing::Ended;
    try {
        return stillOpen_(*subscription.identity) ? Standing::Stands : Standing::Ended;
    } catch (const std::exception&) {
        // The database cannot tell now: nothing is sent, and the channel is asked again later.
        return Standing::Unknown;
    }
}

std::size_t PushHub::notify(const std::function<bool(const Subscription&)>& reaches, const json::value& payload)
{
    std::vector<std::pair<std::shared_ptr<PushSink>, Subscription>> targets;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const Entry& e) { return e.sink.expired(); });
        for (const auto& entry : entries_) {
            if (!reaches(entry.subscription)) continue;
            if (auto sink = entry.sink.lock()) targets.emplace_back(std::move(sink), entry.subscription);
        }
    }
    // Delivered outside the lock: a sink may unsubscribe from inside deliver(). A channel
    // whose session ended since it registered gets nothing more and is closed.
    std::size_t reached = 0;
    // Channels of one session (a client's several callbacks) are asked about it once.
    std::map<std::string, Standing> known;
    for (auto& [sink, subscription] : targets) {
        const std::string session = subscription.identity ? subscription.identity->tokenHash : std::string();
        auto found = known.find(session);
        if (found == known.end()) found = known.emplace(session, standing(subscription)).first;
        const auto state = found->second;
        if (state == Standing::Ended) {
            unsubscribe(sink.get());
            sink->end(auth::kNoSession);
        }
        if (state != Standing::Stands) continue;
        ++reached;
        json::object message;
        message["op"] = op::Notify;
        message["channel"] = subscription.channel;
        message["callback"] = subscription.callback;
        message["payload"] = payload;
        sink->deliver(protocol::encodeEnvelope(message));
    }
    return reached;
}

std::size_t PushHub::closeEnded()
{
    if (!stillOpen_) return 0;
    std::vector<std::pair<std::shared_ptr<PushSink>, Subscription>> channels;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_)
            if (auto sink = entry.sink.lock()) channels.emplace_back(std::move(sink), entry.subscription);
    }
    std::size_t closed = 0;
    for (auto& [sink, subscription] : channels) {
        if (standing(subscription) != Standing::Ended) continue;
        unsubscribe(sink.get());
        sink->end(auth::kNoSession);
        ++closed;
    }
    return closed;
}

void PushHub::listSignedIn(std::vector<std::int32_t>& carinos, std::vector<std::int32_t>& userIds) const
{
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry.sink.expired()) continue;
        if (entry.subscription.carino != 0) carinos.push_back(entry.subscription.carino);
        if (entry.subscription.userId != 0) userIds.push_back(entry.subscription.userId);
    }
}

std::size_t PushHub::subscriberCount() const
{
    std::lock_guard lock(mutex_);
    return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.sink.expired(); });
}

} // namespace durnak::server
