#pragma once

// The waits of the device link, in milliseconds. They are real in the program;
// tests may shorten the long ones through this one seam (and one test checks
// the values below).
struct LinkTiming
{
    int detectionSleep = 100;   // one slice of the wait for an Identity Reply
    int replySlice = 20;        // one slice of the wait for a settings reply
    int replySlices = 25;       // slices before a get gives up
    int connectRetryPause = 100;
    int activeSensingLimit = 300;        // the instrument beats at least this often...
    int activeSensingJitterMargin = 300; // ...give or take the delays of USB and the schedulers
    int bootLoaderWait = 5000;  // the instrument restarting into its boot loader
    int presetSilenceLimit = 2000; // a preset transfer fails after this long without a transfer message
    int bootLoaderReplyLimit = 10000; // a boot loader silent this long has stopped: the transfer fails
};

LinkTiming& linkTiming();
