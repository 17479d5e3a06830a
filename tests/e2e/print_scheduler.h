// A private CUPS scheduler with our filters installed below a temporary
// folder, queues made from our PPDs, and a stand-in network printer per
// queue (kest-device-sink) that keeps each job's stream. With KEST_E2E_KEEP
// set, the folder (scheduler log, streams) stays for a look after the run.
#ifndef PRINT_SCHEDULER_H
#define PRINT_SCHEDULER_H

#include <set>
#include <string>
#include <vector>

struct Queue {
    std::string name;
    std::string sink_dir;          // where the device keeps its streams
    int sink_pid = -1;
    std::set<std::string> seen;    // streams already handed out
};

struct JobResult {
    int id = 0;
    int state = 0;                 // IPP job state at the end (9 = completed)
    std::vector<unsigned char> stream;  // what the device received, if anything
    int device_copies = 0;         // times the device printed it (its PJL copy count)
    std::string log;               // the scheduler's log lines of this job
};

class PrintScheduler {
public:
    // Stages the filters, starts cupsd; false with a reason in `error`.
    bool start(std::string &error);
    void stop();

    // A queue for `ppd` whose device is a fresh stand-in printer. With
    // `ask_device_id`, CUPS' socket backend asks the device for its id over
    // SNMP (which the stand-in does not answer) before it answers the filter.
    bool add_queue(const std::string &name, const std::string &ppd, std::string &error,
                   bool ask_device_id = false);

    // Submits `pdf` with lp and the given lp arguments; returns the job id or 0.
    int submit(const std::string &queue, const std::string &pdf, const std::vector<std::string> &lp_args,
               std::string &error);
    // Waits until the job has ended (completed, cancelled or aborted).
    JobResult wait(Queue &queue, int job, int timeout_seconds = 240);
    // Waits until the job is being processed and its device has begun receiving.
    bool wait_printing(const Queue &queue, int job, int timeout_seconds = 120);
    bool cancel(int job);

    // Waits until none of our staged programs runs any more.
    bool wait_programs_ended(int timeout_seconds = 30) const;

    Queue &queue(const std::string &name);
    // Files the filters left in the scheduler's temporary folder.
    std::vector<std::string> leftover_temp_files() const;

private:
    int job_state(int job) const;
    std::string job_log(int job) const;

    std::string dir_;
    std::string server_;           // host:port
    int port_ = 0;
    std::vector<Queue> queues_;
};

#endif
