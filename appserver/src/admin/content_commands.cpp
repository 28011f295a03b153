// What the program shows besides the catalogue: the marquee, banners, announcement screens.

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "admin/command.hpp"
#include "store/site_content.hpp"

namespace durnak::admin {

namespace {

std::string readPicture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("dosya açılamadı: " + path);
    std::ostringstream data;
    data << in.rdbuf();
    if (data.str().empty()) throw std::runtime_error("dosya boş: " + path);
    return data.str();
}

int setMarquee(const Invocation& call)
{
    if (call.args.positional.size() != 1) throw std::runtime_error("set-marquee METİN");
    server::store::setMarquee(call.sql(), call.args.positional[0]);
    return 0;
}

int setBanner(const Invocation& call)
{
    const int slot = intNumber(call.args.need("slot"), "--slot");
    if (slot < 1 || slot > 3 || call.args.positional.size() != 1) throw std::runtime_error("set-banner --slot 1..3 DOSYA");
    server::store::setBanner(call.sql(), slot, readPicture(call.args.positional[0]));
    return 0;
}

int clearBanner(const Invocation& call)
{
    const long long slot = number(call.args.get("slot"), "--slot");
    if (slot < 1 || slot > 3) throw std::runtime_error("--slot 1..3 olmalı");
    server::store::clearBanner(call.sql(), static_cast<int>(slot));
    return 0;
}

int addScreen(const Invocation& call)
{
    using server::store::ScreenKind;
    const Arguments& args = call.args;
    const std::string kind = args.need("kind");
    if (kind != "duyuru" && kind != "reklam") throw std::runtime_error("--kind duyuru veya reklam olmalı");
    const std::string picture = readPicture(args.need("picture"));
    server::store::addScreen(call.sql(), kind == "duyuru" ? ScreenKind::Announcement : ScreenKind::Advertisement,
                             args.need("title"), picture, args.get("target"));
    return 0;
}

} // namespace

Commands contentCommands()
{
    return {
        {.name = "set-marquee",
         .usage = "  set-marquee METİN                     kayan yazıyı ayarlar\n",
         .run = setMarquee},
        {.name = "set-banner",
         .usage = "  set-banner --slot 1..3 DOSYA          banner resmini ayarlar\n",
         .run = setBanner},
        {.name = "clear-banner",
         .usage = "  clear-banner --slot 1..3              banner resmini kaldırır\n",
         .run = clearBanner},
        {.name = "add-screen",
         .usage = "  add-screen --kind duyuru|reklam --title BAŞLIK --picture DOSYA [--target ARAMA]\n",
         .run = addScreen},
    };
}

} // namespace durnak::admin
