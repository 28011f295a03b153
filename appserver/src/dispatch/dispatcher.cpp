#include "dispatch/dispatcher.hpp"

#include <new>
#include <stdexcept>

#include <soci/soci-backend.h>

#include "auth/authenticator.hpp"
#include "durnak/protocol/catalogue.hpp"
#include "durnak/protocol/error.hpp"
#include "log.hpp"
#include "ops/metrics.hpp"
#include "store/storage_failure.hpp"
#include "store/store.hpp"

namespace durnak::server {
namespace {

// Failures whose text is the program's, not the user's: database errors (with their SQL),
// a program fault. The client hears a number; the log pairs it with the details.
bool internalFailure(const std::exception& e)
{
    return dynamic_cast<const soci::soci_error*>(&e) || dynamic_cast<const std::logic_error*>(&e) ||
           dynamic_cast<const std::bad_alloc*>(&e);
}

// A call's failure into the user's answer, logged for the operator.
[[noreturn]] void failCall(const std::string& what, const std::exception& e, CallContext& context)
{
    if (context.databaseLost()) {
        // The database rolls back a transaction cut off with its connection; the caller is
        // told the database is away, and a lost commit answer is a lost answer to the client.
        logWarning(what + ": " + e.what());
        throw CallFailed(kDatabaseUnavailableText);
    }
    if (auto text = storageFailureText(e)) {
        // The operator must act (free space, check the disk); the user is told plainly.
        logError(what + ": the database cannot be written: " + e.what());
        throw CallFailed(*text);
    }
    if (internalFailure(e)) {
        const std::string number = nextErrorNumber();
        logError(what + " [hata no " + number + "]: " + e.what());
        throw CallFailed(std::string(kInternalErrorText) + " (hata no " + number + ")");
    }
    logWarning(what + ": " + e.what());
    throw CallFailed(e.what());
}

} // namespace

std::vector<protocol::Value> Dispatcher::call(protocol::CallRequest& request, const ConnectionInfo& connection) const
{
    const std::string_view name = protocol::methodOfCommand(request.command);
    const ops::CallTimer timer(metrics_, name);
    const MethodRegistry::Method* method = name.empty() ? nullptr : registry_.find(name);
    if (!method) {
        if (!name.empty() && protocol::findMethod(name))
            throw CallFailed("Bu işlem sunucuda tanımlı değil: " + std::string(name));
        throw CallFailed("Sunucuda böyle bir işlem yok: " + request.command);
    }

    if (method->spec) {
        try {
            protocol::checkCallParams(*method->spec, request.params);
        } catch (const protocol::ProtocolError& e) {
            throw CallFailed(e.what());  // names the method and the parameter already
        }
    }

    CallContext context(connection, method->name, request.params.size(), store_, push_, auth_);
    context.setRetryKey(std::move(request.retryKey));
    if (auth_) {
        try {
            auth_->authorize(context, *method, request.params);
        } catch (const auth::AccessDenied& e) {
            throw CallFailed(e.what());
        } catch (const DatabaseUnavailable& e) {
            throw CallFailed(e.what());  // the store logs the outage once, not every call
        } catch (const std::exception& e) {
            failCall(method->name + " could not be authorised for " + connection.peer, e, context);
        }
    }
    std::vector<protocol::Value> values;
    try {
        values = method->handler(context, request.params);
    } catch (const DatabaseUnavailable& e) {
        throw CallFailed(e.what());
    } catch (const auth::Refusal& e) {
        throw CallFailed(e.what());  // counted where it is made; a flood of them logs nothing here
    } catch (const std::exception& e) {
        failCall(method->name + " failed for " + connection.peer, e, context);
    } catch (...) {
        logError(method->name + " threw a non-standard exception for " + connection.peer);
        throw CallFailed("Sunucuda beklenmeyen bir hata oluştu: " + method->name);
    }

    if (method->spec) {
        try {
            protocol::checkResultValues(*method->spec, values);
        } catch (const protocol::ProtocolError& e) {
            // A bug on our side; the details stay in the log.
            logError(method->name + " answered values that do not fit its declaration: " + e.what());
            throw CallFailed("Sunucu " + method->name + " için geçersiz bir cevap üretti.");
        }
    }
    return values;
}

std::string Dispatcher::execute(protocol::Envelope envelope, const ConnectionInfo& connection) const
{
    std::string answer;
    execute(std::move(envelope), connection, answer);
    return answer;
}

void Dispatcher::execute(protocol::Envelope envelope, const ConnectionInfo& connection, std::string& answer) const
{
    // Copied into the kept buffer: moving a fresh string in would give the buffer up.
    const auto answerError = [&answer](std::string_view text) {
        const std::string frame = protocol::encodeError(text);
        answer.assign(frame.data(), frame.size());
    };
    try {
        protocol::CallRequest request;
        try {
            request = protocol::decodeCall(std::move(envelope));
        } catch (const protocol::ProtocolError& e) {
            answerError(std::string("Geçersiz çağrı: ") + e.what());
            return;
        }
        auto values = call(request, connection);
        protocol::encodeResult(values, answer);
    } catch (const CallFailed& e) {
        answerError(e.what());
    } catch (const std::exception& e) {
        // Encoding the answer failed (too many streams, say).
        logError(std::string("call answer could not be sent: ") + e.what());
        answerError(std::string("Sunucu cevabı gönderilemedi: ") + e.what());
    }
}

} // namespace durnak::server
