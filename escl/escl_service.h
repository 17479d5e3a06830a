// Everything kest-escl serves: one EsclScanner per configured scanner, each
// at its own root on the one HTTP server, the requests routed to them, and
// the DNS-SD records that announce them.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "escl_config.h"
#include "escl_http.h"

class EsclScanner;
class EsclDnssd;

class EsclService : public QObject {
    Q_OBJECT
public:
    explicit EsclService(QObject *parent = nullptr);
    ~EsclService() override;

    // Reads the models' offers, starts listening and prints one line per
    // scanner; false with a one-line reason.
    bool Start(const EsclConfig &config, QString &strError);

private:
    EsclReply Route(const EsclRequest &request);

    std::unique_ptr<QTemporaryDir> m_pWork;
    EsclHttpServer m_http;
    QList<EsclScanner *> m_scanners;
    std::unique_ptr<EsclDnssd> m_pDnssd;
    QTimer m_forgotten;
};

// The root path of a scanner: its model's name in lower case with dashes,
// made unique among the names already taken.
QString EsclRootOf(const QString &strModel, const QStringList &taken);
