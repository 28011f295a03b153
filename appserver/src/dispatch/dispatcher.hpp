#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "durnak/protocol/envelope.hpp"
#include "dispatch/call_context.hpp"
#include "dispatch/method_registry.hpp"

namespace durnak::server {

class Store;
class PushHub;
namespace ops {
class Metrics;
}

// What the user hears of a failure whose details are for the operator only (a database error
// with its SQL, a program fault); the answer adds the error number the log carries.
inline constexpr const char* kInternalErrorText = "Sunucuda bir hata oluştu. Lütfen daha sonra tekrar deneyiniz.";

// A call that cannot be answered with values; the text goes to the user as it is.
class CallFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs calls against the registry. Called on worker threads; keeps no state per call.
class Dispatcher {
public:
    // Without an authenticator every call runs unchecked (unit tests of the dispatcher only).
    // With metrics, every call is counted and timed there.
    Dispatcher(const MethodRegistry& registry, Store* store, PushHub* push, auth::Authenticator* auth = nullptr,
               ops::Metrics* metrics = nullptr)
        : registry_(registry), store_(store), push_(push), auth_(auth), metrics_(metrics)
    {
    }

    // The answer frame for one call envelope: a result or an error envelope. Never throws.
    std::string execute(protocol::Envelope envelope, const ConnectionInfo& connection) const;
    // The same frame written over `answer`, whose buffer is kept: a connection answers all its
    // calls in one buffer instead of paying for a fresh one's pages every time.
    void execute(protocol::Envelope envelope, const ConnectionInfo& connection, std::string& answer) const;

    // The answer values for one request; throws CallFailed with the user's text.
    std::vector<protocol::Value> call(protocol::CallRequest& request, const ConnectionInfo& connection) const;

private:
    const MethodRegistry& registry_;
    Store* store_;
    PushHub* push_;
    auth::Authenticator* auth_;
    ops::Metrics* metrics_;
};

} // namespace durnak::server
