#pragma once
// The SDK function table: one row per function code.
//
//   X(code, name, shape, features)
//
// name     the APIFunction enumerator; the public function is "vorn" + name.
// shape    the argument shape of the public function (see vornAPI.h).
//          Special: written by hand in vornAPI.h; Hidden: no public function.
// features the products that carry the function: "op: platforms; op: platforms"
//          where op is the operation kind (which factory and job carry it out)
//          and platforms are vornPlatform values and inclusive ranges.
//
// The enumeration, the public functions and the feature registry are all
// generated from this one table.

#define VORN_API_FUNCTIONS(X)                                                                  \
    X(1, DriverOpen, Special, "2: 10")                                                         \
    X(2, DriverClose, Special, "2: 10, 12-22, 24-26")                                          \
    X(3, Call3, None, "4: 12, 13, 15, 18, 20, 22, 24, 25, 27")                                 \
    X(4, Call4, ByteIn, "4: 13-15, 17, 21, 22, 24, 27")                                        \
    X(5, Call5, ByteOut, "3: 13-15, 17, 21, 22, 24, 27")                                       \
    X(6, Call6, ByteIn, "4: 12, 15, 24")                                                       \
    X(7, Call7, ByteOut, "3: 12, 15, 24")                                                      \
    X(8, Call8, ByteIn, "4: 12-15, 18-20, 22, 24-27")                                          \
    X(9, Call9, ByteOut, "3: 12-15, 18-20, 22, 24-27")                                         \
    X(10, SetTouch, ByteIn, "4: 12-15, 18-20, 22, 24-27")                                      \
    X(11, GetTouch, ByteOut, "3: 12-15, 18-20, 22, 24-27")                                     \
    X(12, GetAdaptorStatus, ByteOut, "3: 12-15, 17-22, 24-27; 7: 16")                          \
    X(13, GetBatteryPresent, IndexByteOut, "5: 12-19, 21, 22, 24, 26, 27")                     \
    X(14, SetSpeaker, ByteIn, "4: 12-15, 18-20, 22, 24-26")                                    \
    X(15, GetSpeaker, ByteOut, "3: 12-15, 18-20, 22, 24-26")                                   \
    X(16, Call16, ByteIn, "4: 13, 14")                                                         \
    X(17, Call17, ByteOut, "3: 13, 14")                                                        \
    X(18, Call18, ByteIn, "4: 12")                                                             \
    X(19, Call19, ByteOut, "3: 12")                                                            \
    X(20, Call20, ByteIn, "4: 15, 22, 24, 27")                                                 \
    X(21, Call21, ByteOut, "3: 15, 24, 27")                                                    \
    X(22, Call22, ByteIn, "4: 15, 24, 27")                                                     \
    X(23, Call23, ByteOut, "3: 15, 24, 27")                                                    \
    X(24, Call24, ByteIn, "4: 15, 24, 27")                                                     \
    X(25, Call25, ByteOut, "3: 15, 24, 27")                                                    \
    X(30, GetBatteryDesignCapacity, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16") \
    X(31, GetBatteryFullChargeCapacity, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16") \
    X(32, GetBatteryRemainingCapacity, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 27; 14: 16") \
    X(33, GetBatteryVoltage, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16")    \
    X(34, GetBatteryManufactureDate, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16") \
    X(35, GetBatteryCycleCount, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16") \
    X(36, GetBatteryTemperature, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16") \
    X(37, GetBatteryCurrent, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16")    \
    X(38, GetBatterySerialNumber, IndexTextOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16") \
    X(39, GetBatteryRemainPercent, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16") \
    X(40, GetBatteryDesignVoltage, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 26, 27; 14: 16") \
    X(41, Call41, IndexValueOut, "5: 12-15, 17-19, 21, 22, 24, 27; 14: 16")                   \
    X(42, GetBatteryCellVoltage, Special, "5: 27")                                             \
    X(43, GetBatteryCellVoltage2, Hidden, "5: 27")                                             \
    X(44, GetBatteryCellVoltage3, Hidden, "5: 27")                                             \
    X(45, GetBatteryCellVoltage4, Hidden, "5: 27")                                             \
    X(46, Call46, IndexValueOut, "5: 26, 27")                                                  \
    X(47, SetBackLight, ByteIn, "4: 12-15, 17-22, 24-27")                                      \
    X(48, GetBackLight, ByteOut, "3: 12-15, 17-22, 24-27")                                     \
    X(49, SetReadingLight, ByteIn, "4: 12-15, 18-20, 22, 24-27")                               \
    X(50, GetReadingLight, ByteOut, "3: 12-15, 18-20, 22, 24-27")                              \
    X(51, SetBrightness, ValueIn, "4: 13, 14, 24; 17: 12, 15-18, 21, 22, 27")                 \
    X(52, GetBrightness, ValueOut, "3: 12-18, 21, 22, 24, 27")                                 \
    X(53, Call53, ByteOut, "3: 12-15, 18-20, 22, 24-26")                                       \
    X(54, Call54, ByteOut, "3: 12-15, 18-20, 22, 24-26")                                       \
    X(55, GetECVersion, TextOut, "3: 12-15, 17-22, 24-27; 7: 16")                              \
    X(56, GetSDKVersion, TextOut, "13: 10-22, 24-27")                                          \
    X(57, GetBIOSVersion, TextOut, "11: 12-22, 24-27")                                         \
    X(58, GetBIOSBuildDate, TextOut, "11: 12-22, 24-27")                                       \
    X(59, GetProductName, TextOut, "11: 12-22, 24-27")                                         \
    X(60, GetPlatformName, TextOut, "11: 12-22, 24-27")                                        \
    X(61, GetManufacturer, TextOut, "11: 12-22, 24-27")                                        \
    X(62, GetSerialNumber, TextOut, "11: 12-22, 24-27")                                        \
    X(63, Call63, ByteIn, "4: 13-15, 17, 21, 22, 24, 27")                                      \
    X(64, Call64, ByteOut, "3: 13-15, 17, 21, 22, 24, 27")                                     \
    X(65, Call65, None, "10: 11-15, 17-20, 22, 24-26")                                         \
    X(66, Call66, None, "10: 12-15, 17-20, 22, 24-26")                                         \
    X(67, Call67, None, "10: 12-15, 17-20, 22, 24-26")                                         \
    X(2001, Call2001, ThreeBytesIn, "4: 17")                                                   \
    X(2002, Call2002, ThreeResultsOut, "3: 17")                                                \
    X(2003, Call2003, ValueOut, "3: 17, 21, 27")                                               \
    X(2004, Call2004, ByteOut, "3: 17, 21")                                                    \
    X(2005, Call2005, ByteValueIn, "4: 17")                                                    \
    X(2006, Call2006, DataOut, "3: 17")                                                        \
    X(2007, Call2007, ByteValueIn, "4: 17")                                                    \
    X(2008, Call2008, DataOut, "3: 17")                                                        \
    X(2009, Call2009, ByteIn, "4: 17, 21")                                                     \
    X(2010, Call2010, ByteOut, "3: 17, 21")                                                    \
    X(2011, Call2011, ByteIn, "4: 17, 21")                                                     \
    X(2012, Call2012, ByteOut, "3: 17, 21")                                                    \
    X(2013, Call2013, ByteIn, "4: 17, 21")                                                     \
    X(2014, Call2014, ByteOut, "3: 17, 21")                                                    \
    X(2015, Call2015, ByteIn, "4: 17, 21")                                                     \
    X(2016, Call2016, ByteOut, "3: 17, 21")                                                    \
    X(2017, Call2017, ByteIn, "4: 17, 21")                                                     \
    X(2018, Call2018, ByteOut, "3: 17, 21")                                                    \
    X(2019, Call2019, ByteOut, "3: 17, 21")                                                    \
    X(2020, Call2020, ByteIn, "4: 17, 21")                                                     \
    X(2021, Call2021, ByteAndResultAddress, "3: 17, 21")                                       \
    X(2022, Call2022, DataOut, "3: 17, 21")                                                    \
    X(2023, Call2023, SecondByteIn, "10: 17")                                                  \
    X(2024, Call2024, ByteIn, "4: 17, 21")                                                     \
    X(2025, Call2025, ByteOut, "3: 17, 21")                                                    \
    X(2027, Call2027, Hidden, "4: 17, 21, 24, 27")                                             \
    X(3001, GetBIOSVendor, TextOut, "11: 16")                                                  \
    X(3002, GetSystemVersion, TextOut, "11: 16")                                               \
    X(3003, GetBoardManufacturer, TextOut, "11: 16")                                           \
    X(3004, GetBoardProduct, TextOut, "11: 16")                                                \
    X(3005, GetBoardVersion, TextOut, "11: 16")                                                \
    X(3006, GetBoardSerialNumber, TextOut, "11: 16")                                           \
    X(3007, Call3007, ByteOut, "7: 16")                                                        \
    X(3008, Call3008, TextOut, "13: 16")                                                       \
    X(3011, Call3011, DataOut, "7: 16")                                                        \
    X(3012, Call3012, ByteIn, "12: 16")                                                        \
    X(3013, Call3013, ByteOut, "12: 16")                                                       \
    X(3014, Call3014, ByteIn, "8: 16")                                                         \
    X(3015, Call3015, ByteValueIn, "8: 16")                                                    \
    X(3016, Call3016, DataOut, "7: 16")                                                        \
    X(3017, Call3017, ByteValueIn, "8: 16")                                                    \
    X(3018, Call3018, DataOut, "7: 16")                                                        \
    X(3019, Call3019, DataOut, "7: 16")                                                        \
    X(3020, Call3020, DataOut, "7: 16")                                                        \
    X(3021, Call3021, ByteIn, "8: 16")                                                         \
    X(3022, SetBatteryShipMode, IndexByteIn, "6: 26; 8: 16")                                   \
    X(4001, GetTemperature1, ValueOut, "3: 20")                                                \
    X(4002, Call4002, ValueOut, "3: 20")                                                       \
    X(4003, Call4003, ValueOut, "3: 20")                                                       \
    X(4004, GetPowerSupplyModel, TextOut, "3: 20")                                             \
    X(4005, Call4005, TextOut, "3: 20")                                                        \
    X(4006, Call4006, DataOut, "3: 20")                                                        \
    X(4007, GetPowerSupplyVout, RealOut, "3: 20")                                              \
    X(4008, Call4008, RealOut, "3: 20")                                                        \
    X(4009, Call4009, RealOut, "3: 20")                                                        \
    X(4010, Call4010, RealOut, "3: 20")                                                        \
    X(4011, Call4011, RealOut, "3: 20")                                                        \
    X(4012, Call4012, SecondByteIn, "15: 17, 20, 21")                                          \
    X(4013, Call4013, DataOut, "15: 17, 20, 21")                                               \
    X(4069, SetBatteryProtection, IndexByteIn, "5: 13-15, 24")                                 \
    X(4070, GetBatteryProtection, IndexByteOut, "5: 13-15, 24")                                \
    X(4072, Call4072, ByteIn, "4: 13-15, 17, 21, 22, 24")                                      \
    X(4073, Call4073, ByteIn, "4: 13-15, 17, 21, 22, 24")                                      \
    X(4074, Call4074, ByteOut, "3: 13-15, 17, 21, 22, 24")                                     \
    X(4075, Call4075, ByteIn, "4: 13-15, 17, 21, 22, 24")                                      \
    X(4076, Call4076, ByteOut, "3: 13-15, 17, 21, 22, 24")                                     \
    X(4077, Call4077, ByteIn, "4: 13-15, 17, 21, 22, 24")                                      \
    X(4078, Call4078, ByteOut, "3: 13-15, 17, 21, 22, 24")                                     \
    X(4079, Call4079, ByteIn, "4: 13-15, 17, 21, 22, 24")                                      \
    X(4080, Call4080, ByteOut, "3: 13-15, 17, 21, 22, 24")                                     \
    X(4081, SMBusSendByte, Special, "4: 13-15, 17, 21, 22, 24")                                \
    X(4082, SMBusReceiveByte, Special, "3: 13-15, 17, 21, 22, 24")                             \
    X(4083, SMBusWriteByte, Special, "4: 13-15, 17, 21, 22, 24")                               \
    X(4084, SMBusReadByte, Special, "3: 13-15, 17, 21, 22, 24")                                \
    X(4085, SMBusWriteWord, Special, "4: 13-15, 17, 21, 22, 24")                               \
    X(4086, SMBusReadWord, Special, "3: 13-15, 17, 21, 22, 24")                                \
    X(4087, SMBusWriteBlock, Special, "4: 13-15, 17, 21, 22, 24")                              \
    X(4088, SMBusReadBlock, Special, "3: 13-15, 17, 21, 22, 24")                               \
    X(4089, GetDeviceType, ByteOut, "3: 25, 26")                                               \
    X(4090, GetPowerSync, DataOut, "3: 26")                                                    \
    X(4091, SetFarselLedMode, Special, "4: 25, 26")                                            \
    X(4092, GetFarselLedMode, DataOut, "3: 25, 26")
