#include "admin/status.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "admin/command.hpp"
#include "config.hpp"

namespace durnak::admin {
namespace {

struct HttpAnswer {
    long status = 0;  // 0: no answer at all
    std::string body;
    std::string error;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

HttpAnswer httpGet(const std::string& url, const std::string& caCertificate)
{
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    if (!curl) return {0, {}, "curl başlatılamadı"};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!caCertificate.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caCertificate.c_str());
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    else answer.error = curl_easy_strerror(rc);
    curl_easy_cleanup(curl);
    return answer;
}

// One sample of the text format: name, labels as written, value.
struct Sample {
    std::string name;
    std::map<std::string, std::string> labels;
    double value = 0;
};

std::vector<Sample> parseSamples(const std::string& text)
{
    std::vector<Sample> samples;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Sample s;
        const auto brace = line.find('{');
        const auto space = line.rfind(' ');
        if (space == std::string::npos) continue;
        s.name = line.substr(0, std::min(brace, space));
        if (brace != std::string::npos && brace < space) {
            const auto close = line.rfind('}', space);
            std::string labels = line.substr(brace + 1, close - brace - 1);
            std::size_t at = 0;
            while (at < labels.size()) {
                const auto eq = labels.find("=\"", at);
                if (eq == std::string::npos) break;
                std::string value;
                std::size_t i = eq + 2;
                for (; i < labels.size() && labels[i] != '"'; ++i) {
                    if (labels[i] == '\\' && i + 1 < labels.size()) ++i;
                    value += labels[i];
                }
                s.labels[labels.substr(at, eq - at)] = value;
                at = labels.find(',', i);
                at = at == std::string::npos ? labels.size() : at + 1;
            }
        }
        try {
            s.value = std::stod(line.substr(space + 1));
        } catch (const std::exception&) {
            continue;
        }
        samples.push_back(std::move(s));
    }
    return samples;
}

std::string humanBytes(double bytes)
{
    const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

} // namespace

int showStatus(const std::string& webRoot, std::ostream& out, const std::string& caCertificate)
{
    std::string root = webRoot;
    while (!root.empty() && root.back() == '/') root.pop_back();
    out << "Sunucu: " << root << "\n";

    const HttpAnswer health = httpGet(root + "/health", caCertificate);
    if (health.status == 0) {
        out << "Durum: sunucuya ulaşılamadı (" << health.error << ")\n";
        return 1;
    }
    const bool healthy = health.status == 200;
    out << "Veritabanı: " << (healthy ? "cevap veriyor" : "CEVAP VERMİYOR") << "\n";

    const HttpAnswer metrics = httpGet(root + "/metrics", caCertificate);
    if (metrics.status == 403) {
        out << "Ölçümler: bu adrese izin verilmiyor (sunucu ayarı metrics_allow)\n";
        return healthy ? 0 : 1;
    }
    if (metrics.status != 200) {
        out << "Ölçümler okunamadı (HTTP " << metrics.status << ")\n";
        return 1;
    }
    const auto samples = parseSamples(metrics.body);
    auto single = [&](const std::string& name) {
        for (const auto& s : samples)
            if (s.name == name) return s.value;
        return 0.0;
    };
    for (const auto& s : samples)
        if (s.name == "durnak_sqlite_version_info") out << "SQLite sürümü (sunucu süreci): " << s.labels.at("version") << "\n";
    for (const auto& s : samples)
        if (s.name == "durnak_database_info") out << "Veritabanı yazılımı: " << s.labels.at("engine") << "\n";
    out << "Açık bağlantı: " << static_cast<long long>(single("durnak_open_connections"))
        << ", bildirim kanalı: " << static_cast<long long>(single("durnak_push_channels")) << "\n";
    out << "Gönderilmeyi bekleyen e-posta: " << static_cast<long long>(single("durnak_mail_outbox_length")) << "\n";
    out << "Webhook'a gönderilmeyi bekleyen sipariş: " << static_cast<long long>(single("durnak_webhook_outbox_length"))
        << "\n";
    const auto backup = std::find_if(samples.begin(), samples.end(),
                                     [](const Sample& s) { return s.name == "durnak_last_backup_age_seconds"; });
    if (backup == samples.end()) {
        out << "Son yedek: sunucu yedek almıyor ya da henüz almadı\n";
    } else {
        const long long age = static_cast<long long>(backup->value);
        out << "Son yedek: " << age / 3600 << " saat " << age % 3600 / 60 << " dakika önce\n";
    }
    out << "Veritabanı boyutu: " << humanBytes(single("durnak_database_bytes")) << "\n";

    struct Row {
        double calls = 0, errors = 0, seconds = 0;
    };
    std::map<std::string, Row> rows;
    for (const auto& s : samples) {
        auto it = s.labels.find("method");
        if (it == s.labels.end()) continue;
        if (s.name == "durnak_calls_total") rows[it->second].calls = s.value;
        else if (s.name == "durnak_call_errors_total") rows[it->second].errors = s.value;
        else if (s.name == "durnak_call_duration_seconds_sum") rows[it->second].seconds = s.value;
    }
    if (rows.empty()) {
        out << "Çağrı: henüz yok\n";
    } else {
        out << "Çağrılar (sunucu açıldığından beri):\n";
        char line[160];
        std::snprintf(line, sizeof line, "  %-32s %10s %8s %14s\n", "işlem", "çağrı", "hata", "ortalama (ms)");
        out << line;
        for (const auto& [method, r] : rows) {
            std::snprintf(line, sizeof line, "  %-32s %10.0f %8.0f %14.1f\n", method.c_str(), r.calls, r.errors,
                          r.calls > 0 ? r.seconds * 1000 / r.calls : 0.0);
            out << line;
        }
    }
    return healthy ? 0 : 1;
}

namespace {

// The web address and the authority to trust of the server this machine runs, from its
// settings file: what `status` looks at when no --url is given.
struct LocalServer {
    std::string url = "http://127.0.0.1:8080";
    std::string caCertificate;
};

LocalServer localServer(const std::string& settings)
{
    LocalServer local;
    if (settings.empty() || !std::filesystem::exists(settings)) return local;
    server::ServerConfig config;
    server::applyConfigFile(config, settings);
    const bool anyAddress = config.address == "0.0.0.0" || config.address == "::";
    const std::string host = anyAddress ? "127.0.0.1"
                             : config.address.find(':') != std::string::npos ? "[" + config.address + "]"
                                                                              : config.address;
    local.url = std::string(config.tls() ? "https://" : "http://") + host + ":" + std::to_string(config.webPort);
    local.caCertificate = config.tlsCertificate;
    return local;
}

} // namespace

Commands statusCommands()
{
    return {{.name = "status",
             .needs = Needs::Nothing,
             .usage = "  status [--url https://127.0.0.1:8080] [--cacert DOSYA]\n"
                      "                                        çalışan sunucunun durumu ve ölçümleri (--db gerekmez);\n"
                      "                                        adres ve sertifika verilmezse sunucunun ayar\n"
                      "                                        dosyasından okunur (--config)\n",
             .run = [](const Invocation& call) {
                 const LocalServer local = localServer(call.settings);
                 const bool ownUrl = call.args.has("url");
                 return showStatus(ownUrl ? call.args.get("url") : local.url, std::cout,
                                   call.args.get("cacert", ownUrl ? "" : local.caCertificate));
             }}};
}

} // namespace durnak::admin
