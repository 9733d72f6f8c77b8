#include "streamprompter.h"

namespace orv::cli {

PromptAnswer StreamPrompter::ask(const Prompt &prompt)
{
    // Message texts break lines with CR LF or a lone CR.
    QString text = prompt.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_stream);
    std::fflush(m_stream);
    return prompt.defaultAnswer;
}

} // namespace orv::cli
