// One page side written in the format a client asked for, through the save
// worker kest-scan and the window use: PNG as they write it, JPEG at their
// quality, PDF through our PDF writer. The page is first kept as a BMP, as
// the converter hands pages to the save code.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class SaveImageThread;

class EsclPageFile : public QObject {
    Q_OBJECT
public:
    explicit EsclPageFile(QObject *parent = nullptr);
    ~EsclPageFile() override;

    // Starts writing strTarget (its type from strFormat, a MIME type) from
    // the page; Written follows. False when the BMP cannot be made.
    bool Start(const QImage &page, int nDpi, const QString &strFormat, const QString &strTarget);

signals:
    void Written(bool bOk);

private:
    void OnSaved(int nIndex, int nResult);

    SaveImageThread *m_pThread = nullptr;
    QString m_strBmp;
};
