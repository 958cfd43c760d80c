// The help texts of the setup pages and the DDNS providers they name. Lines
// are joined by CR LF; the first line is a single space, a point starts with
// two spaces and "* ", a sub-point with four.
#include <QStringList>

#include "shell/setup_pages.h"

namespace vistrel {

// A const pointer at namespace scope is local to its file by default. The extern declarations in
// the included header are what let other files link to these names, so that include has to stay.
const char* const kDdnsFirstProvider = "www.dyndns.com";
const char* const kDdnsSecondProvider = "www.no-ip.com";
// The recorder brand's own service: a neutral name, the brand is not ours to give.
const char* const kDdnsBrandService = "ddns.dvr-service.example";

namespace {

// Takes the points without the leading line and without line ends. Join({"a", "b"}) gives a space,
// "a" and "b" with CR LF between them and none after the last.
QString Join(const QStringList& lines) {
    return QStringList(QStringList{" "} + lines).join("\r\n");
}

}  // namespace

QString Bitrate_Help_Text() {
    return Join({"  * Change the value of bitrate, can change the quality of video."});
}

QString PPPoE_Help_Text() {
    return Join(
        {"  * When using PPPoE mode, please select PPPoE to \"ON\" and fill the values in all "
         "fields.",
         "  * If input wrong \"User Name\" or \"Password\" , please start DVR again after "
         "correcting."});
}

QString DDNS_Help_Text(bool brand) {
    // The flag changes the wording too: "Domain name" here, "Host name" below. The select and web
    // examples are both built from kDdnsBrandService, so they change together. The QString on the
    // left is needed because two character pointers cannot be added.
    if (brand) {
        return Join({"  * Please select the preferable DDNS mode, then setup your DDNS server ",
                     "  * Fill in DDNS User Name, DDNS Password, DDNS Domain name, then press "
                     "submit,",
                     "    it can connect to DDNS Web",
                     "  * ex:", QString("    DDNS Select : ") + kDdnsBrandService,
                     "    DDNS User Name : guest1", "    DDNS Password : *****",
                     "    DDNS Domain Name : guest",
                     QString("    DDNS Web : http://guest.") + kDdnsBrandService});
    }
    // Just the select line follows kDdnsFirstProvider here. The host name and web address are
    // literals, so a new provider name leaves them as they are.
    return Join({"  * Please select the preferable DDNS mode, then setup your DDNS server",
                 "  * Fill in DDNS User Name, DDNS Password, DDNS Host name, then press submit,",
                 "    it can connect to DDNS Web", "  * ex:",
                 QString("    DDNS Select : ") + kDdnsFirstProvider, "    DDNS User Name : guest1",
                 "    DDNS Password : *****", "    DDNS Host Name : guest1.dyndns.org",
                 "    DDNS Web : http://guest1.dyndns.org"});
}

// The sub-points spell out "all fields", so in both variants they follow directly after the point
// that ends with those words. With the leading space line, the brand text has 7 lines and the
// other 6.
QString SMTP_Help_Text(bool brand) {
    const QStringList subs = {"    * SMTP server address, user name and password",
                              "    * Sender's Email and Receiver's Email",
                              "    * the mail subject and location"};
    if (brand) {
        return Join(QStringList{"  * When select E-mail notification mode with \"Default\" only "
                                "fill in Sender's Email,Receiver's Email",
                                "  * IF you would like to use your own email server you have to "
                                "select \"ON\" and fill the values in all fields"} +
                    subs +
                    QStringList{"  * Click Apply to send your settings to the recorder or Clear "
                                "to empty the fields"});
    }
    return Join(QStringList{"  * When using E-mail notification mode, please select \"ON\" and "
                            "fill the values in all fields"} +
                subs +
                QStringList{"  * Click Apply to send your settings to the recorder or Clear "
                            "to empty the fields"});
}

}  // namespace vistrel
