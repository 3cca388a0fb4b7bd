#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "common/Error.h"

namespace dravix {

// What the guard caught in one event handler.
struct CaughtError {
    QString handler;             // "cmdCloseClick", "FormCreate/ReArrangeForm", ...
    QString message;             // for authors
    std::optional<Error> error;  // set when the step raised one of ours
};

// The application-wide exception hook. The menu installs none and so discards everything;
// the author tool installs one and records what the menu would have passed over in silence.
using CaughtErrorHook = std::function<void(const CaughtError&)>;
void setCaughtErrorHook(CaughtErrorHook hook);  // an empty hook restores discarding

namespace detail {
CaughtError reportCaught(QString handler, QString message, std::optional<Error> error) noexcept;
}

// Runs one event handler's body. Whatever it throws ends the body there, goes to the hook and
// is then dropped, so nothing ever unwinds into Qt's event loop. Returns what was caught.
template <class Body>
std::optional<CaughtError> guarded(const QString& handler, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return std::nullopt;
    } catch (const DravixException& e) {
        return detail::reportCaught(handler, e.error().describe(), e.error());
    } catch (const std::exception& e) {
        return detail::reportCaught(handler, QString::fromLocal8Bit(e.what()), std::nullopt);
    } catch (...) {
        return detail::reportCaught(handler, QStringLiteral("unknown exception"), std::nullopt);
    }
}

// A handler for a signal whose body runs inside the guard, so that nothing it throws reaches Qt.
template <class Body>
auto guard(const char* name, Body body) {
    return [name, body](auto&&... args) {
        guarded(QString::fromLatin1(name), [&] { body(args...); });
    };
}

// A step that stops by returning its error, run as a handler's body: the error it returns is
// told as a caught one is (the hook, the CaughtError), and so is whatever it throws.
template <class Step>
std::optional<CaughtError> guardedStep(const QString& handler, Step&& step) noexcept {
    std::optional<Error> stopped;
    std::optional<CaughtError> caught = guarded(handler, [&] {
        if (Result<void> done = std::forward<Step>(step)(); !done) stopped = done.error();
    });
    if (caught || !stopped) return caught;
    QString message = stopped->describe();
    return detail::reportCaught(handler, std::move(message), std::move(stopped));
}

}  // namespace dravix
