#pragma once

// The request form window: the dealer's web request form for a workstation the server does
// not know yet, in a browser filling the window, and a "Kapat" button.

#include <QDialog>
#include <QUrl>

#include "server/guvenlik.hpp"

class QPushButton;
class QWebEngineView;
class QWidget;

namespace durnak::client {

class Tformistekyeni : public QDialog {
    Q_OBJECT

public:
    explicit Tformistekyeni(QWidget* sahip = nullptr);

    // The dealer's server as the connection trusts it: a page from a certificate of his own
    // authority or a self-signed one opens only when its key is pinned.
    void SetGuvenlik(const TGuvenlikAyari& guvenlik) { guvenlik_ = guvenlik; }
    // Navigates the browser.
    void Git(const QUrl& adres);
    // The address the browser was sent to.
    QUrl adres() const { return adres_; }

    void Button1Click();

    QWebEngineView* sitem = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* olay) override;

private:
    QUrl adres_;
    TGuvenlikAyari guvenlik_;
};

} // namespace durnak::client
