/*
 * Stands in for the user: ask() logs each request, then takes the oldest entry of two lists that
 * queue() fills in step, an answer and a button text to look up.
 */
#include "scriptedprompter.h"

#include "boxreader.h"

ScriptedPrompter::ScriptedPrompter()
{
    UserPrompt::setHandler(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    // Another handler installed in the meantime stays in place.
    if (UserPrompt::handler() == this)
        UserPrompt::setHandler(nullptr);
}

PromptAnswer ScriptedPrompter::ask(const PromptRequest &request)
{
    m_requests << request;
    if (!m_script.isEmpty()) {
        PromptAnswer a = m_script.takeFirst();
        const QString buttonText = m_buttonTexts.takeFirst();
        if (!buttonText.isNull()) {
            // The index depends on the request: with buttons "Save" and "Cancel", "Cancel" gives
            // 1; an absent text gives -1, not accepted.
            a.button = request.buttons.indexOf(buttonText);
            a.accepted = a.button >= 0;
        }
        return a;
    }
    if (m_fallback)
        return m_fallback(request);
    PromptAnswer a;
    a.accepted = request.kind == PromptRequest::Message;
    a.button = 0;
    return a;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const PromptRequest &r : m_requests)
        out << r.text;
    return out;
}

void ScriptedPrompter::answerButtonText(const QString &text)
{
    // Null marks an entry without lookup, so a null text becomes an empty one.
    queue(PromptAnswer(), text.isNull() ? QStringLiteral("") : text);
}

QString ScriptedPrompter::shownText(const PromptRequest &request)
{
    return BoxReader::shownText(request.text,
                                request.richText && !request.plainText ? Qt::RichText : Qt::PlainText);
}
