#pragma once

#include "userprompt.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// What the find operations of QuonDBList<T> need of a record type. A record
// that can be looked up in a list specialises it next to its class:
//
//   template <> struct QuonDBListTraits<Club> {
//       static QString typeWord() { return QStringLiteral("Verein"); }
//       static int id(const Club &c) { return c.ID; }
//       static QString name(const Club &c) { return c.Name; }
//       // element is the list entry, record the record looked for
//       static bool isSame(const Club &element, const Club &record);
//       static bool isSimilar(const Club &element, const Club &record);  // when there is one
//   };
template <class T>
struct QuonDBListTraits;

// The typed list of record values that the table code fills. It owns copies;
// a pointer that a find operation returns points into the list and stays valid
// while the list is not changed. For record types with QuonDBListTraits it
// answers whether a record is already in the list, or one so similar that it
// may be the same.
template <class T>
class QuonDBList : public QList<T>
{
public:
    QuonDBList() = default;
    QuonDBList(const QList<T> &other) : QList<T>(other) {}
    QuonDBList(std::initializer_list<T> args) : QList<T>(args) {}
    virtual ~QuonDBList() = default;
    QuonDBList(const QuonDBList &) = default;
    QuonDBList(QuonDBList &&) = default;
    QuonDBList &operator=(const QuonDBList &) = default;
    QuonDBList &operator=(QuonDBList &&) = default;

    // The element that is the same as record (elements with record's own id
    // are skipped), or null. With showMessage the user is told that it exists.
    T *findSame(const T &record, bool showMessage)
    {
        using Traits = QuonDBListTraits<T>;
        const int ownId = Traits::id(record);
        for (int i = 0; i < this->size(); ++i) {
            T &element = (*this)[i];
            if (Traits::id(element) == ownId)
                continue;
            if (!Traits::isSame(element, record))
                continue;
            if (showMessage) {
                PromptRequest request;
                request.kind = PromptRequest::Message;
                request.title = QStringLiteral("findSame");
                request.icon = PromptRequest::Critical;
                request.text = QCoreApplication::translate("QuonDBList", "%1 '%2' existiert bereits!\n")
                                   .arg(Traits::typeWord(), Traits::name(element));
                UserPrompt::ask(request);
            }
            return &element;
        }
        return nullptr;
    }

    // The first element similar to record (elements with record's own id are
    // skipped), or null. With ask the user confirms each candidate in turn;
    // the first one confirmed is the result.
    T *findSimilar(const T &record, bool ask)
    {
        using Traits = QuonDBListTraits<T>;
        const int ownId = Traits::id(record);
        for (int i = 0; i < this->size(); ++i) {
            T &element = (*this)[i];
            if (Traits::id(element) == ownId)
                continue;
            if (!Traits::isSimilar(element, record))
                continue;
            if (!ask)
                return &element;
            PromptRequest request;
            request.kind = PromptRequest::YesNo;
            request.title = QStringLiteral("findSimilar");
            request.icon = PromptRequest::Question;
            request.defaultButton = 0; // No
            const QString word = Traits::typeWord();
            request.text = QCoreApplication::translate(
                               "QuonDBList",
                               "Die %1 <b>%2</b> und <b>%3</b> sind sehr ähnlich.<p>Handelt es sich um den gleichen %1 ?")
                               .arg(word, Traits::name(record).toHtmlEscaped(), Traits::name(element).toHtmlEscaped());
            request.richText = true;
            if (UserPrompt::ask(request).accepted)
                return &element;
        }
        return nullptr;
    }

    // The id of the same element, else (with askSimilar) of a similar one the
    // user confirms, else 0. Shows no "exists" message.
    int findId(const T &record, bool askSimilar)
    {
        using Traits = QuonDBListTraits<T>;
        const T *found = findSame(record, false);
        if (!found && askSimilar)
            found = findSimilar(record, true);
        return found ? Traits::id(*found) : 0;
    }
};
