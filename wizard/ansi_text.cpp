/*
 * Both directions pass through UTF-8, and lengths are handed over explicitly, so a null byte
 * inside a text does not cut it short; ToQString falls back to ForDisplay when the 1252 conversion
 * yields nothing.
 */
#include "wizard/ansi_text.h"

#include "platform/code_page.h"

namespace wizard {

QString ToQString(std::string_view ansi) {
    std::optional<std::string> utf8 = platform::ToUtf8(ansi, platform::CodePage::windows1252);
    const std::string text = utf8 ? std::move(*utf8) : platform::ForDisplay(ansi);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<std::string> ToAnsi(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return platform::FromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                              platform::CodePage::windows1252);
}

}  // namespace wizard
