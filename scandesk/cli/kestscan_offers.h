// kest-scan's check of a job against what its model offers, made before
// anything is sent to the scanner, and the nearest model name for a name
// the table does not know.
#pragma once

#include <QString>

struct KestScanOptions;

// One line naming what the model offers in place of the first setting it
// does not ("Kest LX-440C offers 75, 150, 300, 600 dpi with --source
// feeder --mode colour"); empty when the job fits the model.
QString CheckOffered(const KestScanOptions &options);

// The supported model whose name is nearest to strName (ignoring case);
// empty when none is near enough to be meant.
QString NearestModel(const QString &strName);
