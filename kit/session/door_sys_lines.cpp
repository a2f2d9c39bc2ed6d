// The 52 lines of DOOR.SYS (the meaning of each line after it).
#include "kit/session/door_sys_lines.h"

#include "kit/base/node_images.h"

namespace {

namespace R = NodeRecordLayout;

constexpr DoorSysLine Fixed(uint8_t number, const char* text) {
  return DoorSysLine{number, DoorSysValue::Fixed, DoorSysRead::Skipped, {}, text};
}
constexpr DoorSysLine Of(uint8_t number, DoorSysValue value, DoorSysRead read) {
  return DoorSysLine{number, value, read, {}, nullptr};
}
constexpr DoorSysLine Field(uint8_t number, DoorSysValue value, const ImageField& field, DoorSysRead read) {
  return DoorSysLine{number, value, read, PlaceOf(field), nullptr};
}

const DoorSysValue kRecord = DoorSysValue::Record;
const DoorSysValue kDate = DoorSysValue::RecordDate;
const DoorSysRead kTaken = DoorSysRead::Taken;
const DoorSysRead kSkipped = DoorSysRead::Skipped;

}  // namespace

constexpr DoorSysLine kDoorSysLines[kDoorSysLineCount] = {
    Of(1, DoorSysValue::ComPort, kTaken),                                  // communications port
    Of(2, DoorSysValue::BitRate, kTaken),                                  // connection speed
    Fixed(3, "8"),                                                         // data bits
    Of(4, DoorSysValue::Node, kTaken),                                     // node number
    Of(5, DoorSysValue::DteRate, kSkipped),                                // DTE rate
    Fixed(6, "Y"),                                                         // screen display
    Fixed(7, "N"),                                                         // printer toggle
    Fixed(8, "N"),                                                         // page bell
    Fixed(9, "Y"),                                                         // caller alarm
    Field(10, kRecord, R::UserName, kTaken),                               // full name
    Field(11, kRecord, R::UserLocation, kTaken),                           // calling from
    Field(12, kRecord, R::PhoneNumber, kTaken),                            // home phone
    Field(13, kRecord, R::PhoneNumber, kSkipped),                          // work/data phone
    Field(14, kRecord, R::UserPassword, kSkipped),                         // password
    Field(15, kRecord, R::SecurityLevel, kTaken),                          // security level
    Field(16, kRecord, R::TimesCalled, kTaken),                            // total times on
    Field(17, kDate, R::LastCallDate, kTaken),                             // last date called
    Of(18, DoorSysValue::SecondsLeft, kSkipped),                           // seconds left
    Of(19, DoorSysValue::MinutesLeft, kTaken),                             // minutes left
    Of(20, DoorSysValue::Graphics, kTaken),                                // graphics mode
    Field(21, kRecord, R::ScreenLines, kTaken),                            // page length
    Fixed(22, "N"),                                                        // expert mode
    Fixed(23, ""),                                                         // conferences registered
    Fixed(24, ""),                                                         // conference exited from
    Field(25, kDate, R::ExpirationDate, kSkipped),                         // expiry date
    Field(26, kRecord, R::UserRecordNumber, kTaken),                       // user record number
    Fixed(27, "Z"),                                                        // default protocol
    Field(28, kRecord, R::UploadCount, kTaken),                            // total uploads
    Field(29, kRecord, R::DownloadCount, kTaken),                          // total downloads
    Field(30, kRecord, R::DownloadedTodayK, kTaken),                       // KB downloaded today
    Field(31, kRecord, R::DailyDownloadLimit, kTaken),                     // daily download limit
    Field(32, kDate, R::BirthDate, kSkipped),                              // birth date
    Of(33, DoorSysValue::HomeDirectory, kSkipped),                         // main directory
    Of(34, DoorSysValue::MessageBase, kSkipped),                           // second directory
    Field(35, DoorSysValue::Config, NodeConfigLayout::SysopName, kTaken),  // sysop's name
    Field(36, kRecord, R::UserName, DoorSysRead::Alias),                   // alias
    Fixed(37, "03:00"),                                                    // event time
    Fixed(38, "Y"),                                                        // error-correcting connection
    Fixed(39, "N"),                                                        // ANSI supported without graphics
    Fixed(40, "Y"),                                                        // record locking
    Fixed(41, "7"),                                                        // default colour
    Fixed(42, "0"),                                                        // time credits
    Field(43, kDate, R::LastCallDate, kSkipped),                           // last new-files scan
    Of(44, DoorSysValue::TimeOfCall, kSkipped),                            // time of this call
    Field(45, kRecord, R::LastCallTime, kTaken),                           // time of previous call
    Fixed(46, "32768"),                                                    // files per day
    Field(47, kRecord, R::DownloadedTodayK, kSkipped),                     // files downloaded today
    Field(48, kRecord, R::UploadKilobytes, kTaken),                        // KB uploaded
    Field(49, kRecord, R::DownloadKilobytes, kTaken),                      // KB downloaded
    Fixed(50, "User"),                                                     // user comment
    Fixed(51, "0"),                                                        // doors opened
    Field(52, kRecord, R::MessagesPosted, kTaken),                         // messages left
};
