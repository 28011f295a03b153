#pragma once

class QObject;

QObject* girisTesti();
QObject* kullaniciKayitTesti();
QObject* anahtarlikTesti();
QObject* anahtarliksizTesti();
