#pragma once

// How the test servers and the blocking test client speak: TLS with a certificate made for
// the server when it starts, or plain TCP (the server then gets --allow-plain).

namespace durnak::testing {

enum class Transport { Tls, Plain };

// What a ServerOptions or a TestClient uses when the test does not choose. Plain unless the
// test program has chosen TLS (tls_by_default.cpp in its sources): the suites of the call
// protocol run encrypted, programs whose clients speak only plain TCP stay as they are.
Transport defaultTransport();
void setDefaultTransport(Transport transport);

} // namespace durnak::testing
