#pragma once

// Recorders for what the rules hand on: the reports meant for the message log and the
// requests meant for the interface (pop-ups, shop visits).  A recorder registers itself while
// it lives and puts back what was registered before.

#include <mutex>
#include <string>
#include <vector>

#include "world/report.h"
#include "world/requests.h"

// Every report as it was handed on; a new turn prompt is recorded as "> ".
class REPORT_RECORDER : public REPORTSINK
{
public:
    REPORT_RECORDER() { myBefore = msg_registersink(this); }
    ~REPORT_RECORDER() override { msg_registersink(myBefore); }
    REPORT_RECORDER(const REPORT_RECORDER &) = delete;
    REPORT_RECORDER &operator=(const REPORT_RECORDER &) = delete;

    void newTurn() override
    {
        std::lock_guard<std::mutex> hold(myLock);
        myReports.push_back("> ");
    }
    void report(const char *text) override
    {
        std::lock_guard<std::mutex> hold(myLock);
        myReports.push_back(text);
    }

    std::vector<std::string> reports()
    {
        std::lock_guard<std::mutex> hold(myLock);
        return myReports;
    }

private:
    REPORTSINK *myBefore;
    std::mutex myLock;
    std::vector<std::string> myReports;
};

class REQUEST_RECORDER : public REQUESTSINK
{
public:
    REQUEST_RECORDER() { myBefore = req_registersink(this); }
    ~REQUEST_RECORDER() override { req_registersink(myBefore); }
    REQUEST_RECORDER(const REQUEST_RECORDER &) = delete;
    REQUEST_RECORDER &operator=(const REQUEST_RECORDER &) = delete;

    void popupText(BUF text) override
    {
        std::lock_guard<std::mutex> hold(myLock);
        myPopups.push_back(text.buffer() ? text.buffer() : "");
    }
    void shopRequest(int uid) override
    {
        std::lock_guard<std::mutex> hold(myLock);
        myShoppers.push_back(uid);
    }

    std::vector<std::string> popups()
    {
        std::lock_guard<std::mutex> hold(myLock);
        return myPopups;
    }
    std::vector<int> shoppers()
    {
        std::lock_guard<std::mutex> hold(myLock);
        return myShoppers;
    }

private:
    REQUESTSINK *myBefore;
    std::mutex myLock;
    std::vector<std::string> myPopups;
    std::vector<int> myShoppers;
};
