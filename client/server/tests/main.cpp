#include <gtest/gtest.h>

#include <QCoreApplication>

#include "ortak.hpp"

namespace {

// Counts the events delivered on each thread, for the tests that check what a call leaves
// queued on a thread without an event loop.
class SayanUygulama : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* alici, QEvent* olay) override
    {
        ++durnak::client::test::teslimEdilenOlaylar;
        return QCoreApplication::notify(alici, olay);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The program's sockets live under a QCoreApplication; so do the tests'.
    SayanUygulama app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
