// An IPP job's template attributes as the options our filters read from
// CUPS: PPD option choices and the job attributes CUPS passes on.
#ifndef KEST_JOB_OPTIONS_H
#define KEST_JOB_OPTIONS_H

#include "model_drivers.h"

#include <pappl/pappl.h>

#include <string>

// The filters' option string (their fifth argument). False with `error` set
// when the job asks for something the model's PPD does not offer.
bool filter_options(const ModelDriver &model, pappl_job_t *job, const pappl_pr_options_t &options,
                    std::string *out, std::string *error);

#endif
