// What the dialogue keeps between its prompts and across requests: the answers of the current
// request and the recall texts, which last for the whole program run. Program thread only.
#pragma once

#include <cstdint>
#include <string>

namespace console {

struct DialogueState {
    std::string Mode;      // "E" or "D" once accepted; emptied at the start of every cycle
    std::string KeyIn;     // the key as typed, untrimmed
    std::string DataFile;  // with ".quandrelle" or ".decrypted" appended when that was found
    std::string OutFile;
    std::string Terminator;  // the terminator set going in, the key that ended the prompt after
    bool FileOK = false;     // the current file prompt has an accepted name
    // Recall texts: ArrowUp at each prompt brings back its previous answer.
    std::string PreviousCypherKey;
    std::string PreviousDataFile;
    std::string PreviousOutFile;
    std::string DefaultOutFile;
    std::string OverwriteAnswer;
    std::string ActionWord;  // "Encrypting" or "Decrypting"
    std::string DoneWord;    // "Encrypted" or "Decrypted"
    double StartTime = 0;    // seconds since midnight around the cipher run
    double EndTime = 0;
    double ElapsedSeconds = 0;
};

extern DialogueState Dialogue;

// Back to the empty state of program start.
void ResetDialogue();

}  // namespace console
