// The console main routine lands here.
