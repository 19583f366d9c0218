#pragma once

#include <QWidget>

class QuonTextView;
class ResizeLabel;

// The ranking view of the audience screens: a bold title over a text view
// that pages through a result page by itself and reports its end, so that
// the owner can feed the next page.
class Rangliste : public QWidget
{
    Q_OBJECT

public:
    explicit Rangliste(QWidget *parent);

    void setContent(const QString &title, const QString &html);
    ResizeLabel *titleLabel() const { return m_title; }
    QuonTextView *body() const { return m_body; }
    // The title and page last given to setContent.
    QString title() const { return m_titleText; }
    QString content() const { return m_content; }

    // The page shown until the first real page arrives.
    static QString demoPage();

signals:
    void endPage();

public slots:
    void moveToTop();

private:
    ResizeLabel *m_title;
    QuonTextView *m_body;
    QString m_titleText;
    QString m_content;
};
