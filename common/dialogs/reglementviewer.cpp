/*
 * Builds a search form and runs its query against the rule book of the sheet it was given. The
 * Return key in the text field and the button both lead to suchen(), which gathers the fields into
 * a filter, fetches the matches, drops those the check boxes exclude and hands the rest to the
 * tree. The sheet and the kind selector may both be null.
 */
#include "reglementviewer.h"

#include "accompetitorsheet.h"
#include "basetext.h"
#include "builtinicons.h"
#include "conversions.h"
#include "disziplinartselector.h"
#include "reglementdb.h"
#include "uebungviewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

QValidator *ReglementViewer::pointValidator()
{
    // One validator for every panel, living as long as the application.
    static QPointer<QValidator> shared;
    // The QPointer turns null when the application object deletes the validator, so a later call
    // would create a new one instead of returning a dangling pointer. The pattern needs the
    // separator: "12,5" is acceptable, while "12" is only an intermediate state.
    if (!shared)
        shared = new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{0,2}[,.][0-9]{0,2}")), qApp);
    return shared;
}

ReglementViewer::ReglementViewer(QWidget *parent, ACCompetitorSheet *sheet,
                                 DisziplinArtSelector *kindSelector)
    : QFrame(parent)
    , sheet(sheet)
    , kindSelector(kindSelector)
{
    setFrameStyle(QFrame::Box);
    setLineWidth(2);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto *textRow = new QHBoxLayout;
    textRow->addWidget(new QLabel(baseText(19), this));
    text = new QLineEdit(this);
    text->setMaxLength(32);
    text->setInputMethodHints(Qt::ImhNoPredictiveText);
    connect(text, &QLineEdit::returnPressed, this, &ReglementViewer::suchen);
    textRow->addWidget(text);
    layout->addLayout(textRow);

    tree = new UebungViewer(this, true);
    layout->addWidget(tree);

    auto *range = new QWidget(this);
    auto *rangeLayout = new QHBoxLayout(range);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    lower = boundField();
    rangeLayout->addWidget(lower);
    rangeLayout->addWidget(new QLabel(tr("< Punkte <"), range));
    upper = boundField();
    rangeLayout->addWidget(upper);
    rangeLayout->addStretch();
    layout->addWidget(range);

    notOnSheet = new QCheckBox(tr("Übung nicht im Wertungsbogen"), this);
    groupNotOnSheet = new QCheckBox(tr("Übungsgruppe nicht im Wertungsbogen"), this);
    layout->addWidget(notOnSheet);
    layout->addWidget(groupNotOnSheet);

    search = new QPushButton(iconById(7), tr("Suchen"), this);
    search->setDefault(true);
    search->setFixedSize(search->sizeHint());
    connect(search, &QPushButton::clicked, this, &ReglementViewer::suchen);
    layout->addWidget(search);
}

QLineEdit *ReglementViewer::boundField()
{
    auto *field = new QLineEdit(this);
    field->setMaxLength(5);
    field->setValidator(pointValidator());
    field->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText);
    field->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("88,009 ")));
    return field;
}

void ReglementViewer::suchen()
{
    // Members not set here, such as nr, keep the defaults of UebungFilter.
    UebungFilter filter;
    if (kindSelector)
        filter.disci = kindSelector->disziplinArt();
    filter.text = text->text();
    // The divisor is a floating-point value, so the fraction survives: a parsed 350 becomes 3.5.
    filter.min = parsePoints(lower->text()) / 100.0;
    filter.max = parsePoints(upper->text()) / 100.0;
    qDebug() << "ReglementViewer::suchen:" << filter.nr << filter.disci << filter.text << filter.min
             << filter.max;

    ReglementDB *ruleBook = sheet ? sheet->getReglement() : nullptr;
    ACFigureList found;
    // Without a sheet or rule book, or when the query fails, the method ends here and the tree
    // keeps its previous list.
    if (!ruleBook || !ruleBook->getUebungen(found, &filter)) {
        qDebug().noquote() << QStringLiteral("ERROR selecting Übungen: ") +
                                  (ruleBook ? ruleBook->lastError() : QString());
        return;
    }

    const bool hideExercise = notOnSheet->isChecked();
    const bool hideGroup = groupNotOnSheet->isChecked();
    if (sheet && (hideExercise || hideGroup)) {
        for (int place = 0; place < 30; ++place) {
            const Figure code = sheet->competitor.figures.figure(place);
            if (!code.isValid())
                continue;
            // Runs backwards because removeAt() shifts the later rows down; going forwards would
            // skip the row after each removed one.
            for (int i = found.size() - 1; i >= 0; --i) {
                const Figure &row = found.at(i).code;
                // Either box hides the exact exercise. Only the group box also hides rows that
                // merely share its number. The reference row must not be used after the removal.
                if (row == code || (hideGroup && row.number() == code.number()))
                    found.removeAt(i);
            }
        }
    }
    tree->ListChanged(found);
}

void ReglementViewer::erleuterung(QString) {}
