#pragma once

#include <QObject>

// One factory per test class; main.cpp runs them all.
QObject* arkaplanTesti();
QObject* mesajlarTesti();
QObject* sekmelerTesti();
QObject* anaPencereTesti();
QObject* geriBildirimTesti();
QObject* gorunumTesti();
