SystemTime;Unit1.name;Unit1.PV1.ProcValue;Unit1.PV1.limited;Unit1.PV1.Trajectory;
12.12.2026/9:05:07;Unit1;12,5;True;0.5,1,;
12.12.2026/9:05:08;Unit1;-1,5E-6;False;0,0,;
bad;row
