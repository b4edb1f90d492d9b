// The desktop backend is assembled here.
